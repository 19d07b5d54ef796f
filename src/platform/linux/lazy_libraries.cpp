// Libraries that are not load-time dependencies of the program, so that a
// process that never needs one never maps it:
//  - the web engine (WebKitGTK and its JavaScriptCore): only the process that
//    hosts the web views (or a test that builds one) loads it;
//  - libcurl with its TLS stack: only the short-lived transfer process of the
//    updater (http_child.h) loads it; the program's own process never does;
//  - PulseAudio and ALSA: only the short-lived sound process (sound_child.h)
//    loads them;
//  - gtk-layer-shell: only the window process, for a popup on Wayland;
//  - OpenSSL's libcrypto: only for the SHA-256 of a media import
//    (openssl_sha256.h).
//
// Each function the program calls from them (web_engine_functions.inc,
// curl_functions.inc, sound_functions.inc, layer_shell_functions.inc,
// crypto_functions.inc; all listed in lazy_functions.inc) is defined here as
// a one-instruction entry that jumps through its slot. Every slot starts at a per-function entry into the
// loader, which opens the function's library once, fills all of that
// library's slots and goes on to the real function with the caller's
// registers untouched, so any signature (variadic ones too) passes through
// unchanged. x86-64 System V only; other machines link the libraries.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

// Each function's slot, defined with its entries below.
extern "C" {
#define MV_LIBRARY_FUNCTION(library, name) extern void* mv_slot_##name;
#include "platform/linux/lazy_functions.inc"
#undef MV_LIBRARY_FUNCTION
void* mv_lazy_resolve(void** slot);
}

namespace {

struct Library {
  const char* file;
  const char* what;  // for the one line that says it is missing
  int mode;
  std::once_flag loaded;
};

enum LibraryIndex { kWebEngine, kCurl, kPulse, kAlsa, kLayerShell, kCrypto };

// In LibraryIndex order.
Library libraries[] = {
    // Global, so that the engine's own plug-ins find its symbols.
    {"libwebkit2gtk-4.1.so.0", "the web engine", RTLD_NOW | RTLD_GLOBAL, {}},
    {"libcurl.so.4", "the HTTP library", RTLD_NOW | RTLD_LOCAL, {}},
    {"libpulse-simple.so.0", "the PulseAudio library", RTLD_NOW | RTLD_LOCAL, {}},
    {"libasound.so.2", "the ALSA library", RTLD_NOW | RTLD_LOCAL, {}},
    {"libgtk-layer-shell.so.0", "the layer-shell library", RTLD_NOW | RTLD_LOCAL, {}},
    {"libcrypto.so.3", "the OpenSSL crypto library", RTLD_NOW | RTLD_LOCAL, {}},
};

struct Function {
  const char* name;
  void** slot;
  LibraryIndex library;
};

const Function kFunctions[] = {
#define MV_LIBRARY_FUNCTION(library, name) {#name, &mv_slot_##name, library},
#include "platform/linux/lazy_functions.inc"
#undef MV_LIBRARY_FUNCTION
};

// Opens the library (never closed) and fills every slot of it.
void load(LibraryIndex index) {
  const Library& lib = libraries[index];
  void* handle = ::dlopen(lib.file, lib.mode);
  if (!handle) {
    std::fprintf(stderr, "[Morvanith] failed to load %s: %s\n", lib.what, ::dlerror());
    std::abort();
  }
  for (const Function& f : kFunctions) {
    if (f.library != index) continue;
    void* fn = ::dlsym(handle, f.name);
    if (!fn) {
      std::fprintf(stderr, "[Morvanith] %s lacks %s\n", lib.what, f.name);
      std::abort();
    }
    __atomic_store_n(f.slot, fn, __ATOMIC_RELEASE);
  }
}

}  // namespace

// A thread that finds a slot still at its loader entry waits here until the
// slot's library is loaded, then takes the real address.
void* mv_lazy_resolve(void** slot) {
  for (const Function& f : kFunctions) {
    if (f.slot != slot) continue;
    std::call_once(libraries[f.library].loaded, load, f.library);
    return __atomic_load_n(slot, __ATOMIC_ACQUIRE);
  }
  std::abort();  // every slot is in the table
}

// The loader's common entry: saves the argument registers (and %al, the
// vector count of a variadic call), asks for the function whose slot is in
// %r11 and jumps to it. Seven pushes plus the return address keep the stack
// 16-byte aligned for the call.
asm(R"(
    .pushsection .text
    .p2align 4
    .type mv_lazy_entry, @function
mv_lazy_entry:
    pushq %rdi
    pushq %rsi
    pushq %rdx
    pushq %rcx
    pushq %r8
    pushq %r9
    pushq %rax
    subq $128, %rsp
    movdqu %xmm0, 0(%rsp)
    movdqu %xmm1, 16(%rsp)
    movdqu %xmm2, 32(%rsp)
    movdqu %xmm3, 48(%rsp)
    movdqu %xmm4, 64(%rsp)
    movdqu %xmm5, 80(%rsp)
    movdqu %xmm6, 96(%rsp)
    movdqu %xmm7, 112(%rsp)
    movq %r11, %rdi
    call mv_lazy_resolve
    movq %rax, %r11
    movdqu 0(%rsp), %xmm0
    movdqu 16(%rsp), %xmm1
    movdqu 32(%rsp), %xmm2
    movdqu 48(%rsp), %xmm3
    movdqu 64(%rsp), %xmm4
    movdqu 80(%rsp), %xmm5
    movdqu 96(%rsp), %xmm6
    movdqu 112(%rsp), %xmm7
    addq $128, %rsp
    popq %rax
    popq %r9
    popq %r8
    popq %rcx
    popq %rdx
    popq %rsi
    popq %rdi
    jmp *%r11
    .size mv_lazy_entry, .-mv_lazy_entry
    .popsection
)");

// Per function: the public entry, its loader entry and its slot, which
// starts at the loader entry.
#define MV_LAZY_FUNCTION(name)                       \
  asm(".pushsection .data\n"                         \
      ".p2align 3\n"                                 \
      ".globl mv_slot_" #name "\n"                   \
      ".hidden mv_slot_" #name "\n"                  \
      "mv_slot_" #name ":\n"                         \
      "    .quad mv_lazy_" #name "\n"                \
      ".popsection\n"                                \
      ".pushsection .text\n"                         \
      ".globl " #name "\n"                           \
      ".type " #name ", @function\n" #name ":\n"     \
      "    jmp *mv_slot_" #name "(%rip)\n"           \
      ".size " #name ", .-" #name "\n"               \
      "mv_lazy_" #name ":\n"                         \
      "    leaq mv_slot_" #name "(%rip), %r11\n"     \
      "    jmp mv_lazy_entry\n"                      \
      ".popsection\n");
#define MV_LIBRARY_FUNCTION(library, name) MV_LAZY_FUNCTION(name)
#include "platform/linux/lazy_functions.inc"
#undef MV_LIBRARY_FUNCTION
#undef MV_LAZY_FUNCTION
