# The libFuzzer targets: name, source, and for the store readers the store.
set(MV_FUZZ_TARGETS
    fuzz_settings_json fuzz_tasks_json fuzz_stats_json fuzz_scheduler_state_json
    fuzz_media_detect fuzz_range_header fuzz_media_path fuzz_file_name_header fuzz_command_args)
