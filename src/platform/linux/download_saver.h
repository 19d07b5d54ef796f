// Where a file the page downloads (the statistics CSV, the backup) is saved,
// under which name, and how it gets there.
//
// The web engine writes the bytes into a private staging folder of their own
// inside the user's download folder. Only when they are complete and on disk
// does the file appear under its name, private to the user, and that name
// never replaces a file already there: "name.csv", else "name (1).csv",
// "name (2).csv" and so on. A save that fails leaves nothing behind.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace mv::platform {

// The user's download folder: the XDG "DOWNLOAD" folder of user-dirs.dirs,
// read afresh on each call so that a change applies to the next download,
// else "Downloads" in the home folder.
std::filesystem::path user_download_folder();

// The suggested name as a plain file name: path separators and control
// characters become "_", surrounding spaces and leading dots go, and a name
// left empty becomes "download".
std::string plain_file_name(std::string_view suggested);

// The name itself for 0; else the number in parentheses before the last
// extension: "stats.csv", 2 -> "stats (2).csv".
std::string numbered_file_name(std::string_view name, unsigned number);

class DownloadSave {
 public:
  // Creates the folder when it is missing (private to the user, parents too)
  // and the staging folder inside it. The error names the file and says why.
  static Result<std::unique_ptr<DownloadSave>> begin(const std::filesystem::path& folder,
                                                     std::string_view suggested_name);
  // Abandons the save unless it finished.
  ~DownloadSave();
  DownloadSave(const DownloadSave&) = delete;
  DownloadSave& operator=(const DownloadSave&) = delete;

  // Where the engine is to write the bytes.
  const std::filesystem::path& staging_file() const { return staged_; }
  // The plain name the file is saved under (or numbered after).
  const std::string& name() const { return name_; }

  // Flushes the staged file to disk, makes it private (0600) and gives it the
  // first free name in the folder; the path it was saved as. On failure
  // nothing of it is left.
  Result<std::filesystem::path> finish();
  // Removes whatever was staged.
  void abandon();

 private:
  DownloadSave(std::filesystem::path folder, std::filesystem::path staging, std::string name);
  std::string failure(const std::string& why) const;

  std::filesystem::path folder_;
  std::filesystem::path staging_;
  std::filesystem::path staged_;
  std::string name_;
  bool done_ = false;
};

}  // namespace mv::platform
