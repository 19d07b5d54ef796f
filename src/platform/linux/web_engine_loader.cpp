// The web engine (WebKitGTK and its JavaScriptCore) is not a load-time
// dependency of the program: the tray, the scheduler and the core run in a
// process that never maps it, and only the process that hosts the web views
// (or a test that builds one) loads it, on its first call into the engine.
//
// Each engine function the program calls (web_engine_functions.inc) is
// defined here as a one-instruction entry that jumps through its slot. Every
// slot starts at a per-function entry into the loader, which opens the
// library once, fills all the slots and goes on to the real function with the
// caller's registers untouched, so any signature (variadic ones too) passes
// through unchanged. x86-64 System V only; other machines link the engine.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

// Each function's slot, defined with its entries below.
extern "C" {
#define MV_WEB_ENGINE_FUNCTION(name) extern void* mv_slot_##name;
#include "platform/linux/web_engine_functions.inc"
#undef MV_WEB_ENGINE_FUNCTION
void* mv_web_engine_resolve(void** slot);
}

namespace {

constexpr const char* kWebEngineLibrary = "libwebkit2gtk-4.1.so.0";

struct Function {
  const char* name;
  void** slot;
};

const Function kFunctions[] = {
#define MV_WEB_ENGINE_FUNCTION(name) {#name, &mv_slot_##name},
#include "platform/linux/web_engine_functions.inc"
#undef MV_WEB_ENGINE_FUNCTION
};

std::once_flag loaded;

void load_all() {
  // Global, so that the engine's own plug-ins find its symbols; never closed.
  void* library = ::dlopen(kWebEngineLibrary, RTLD_NOW | RTLD_GLOBAL);
  if (!library) {
    std::fprintf(stderr, "[Morvanith] failed to load the web engine: %s\n", ::dlerror());
    std::abort();
  }
  for (const Function& f : kFunctions) {
    void* fn = ::dlsym(library, f.name);
    if (!fn) {
      std::fprintf(stderr, "[Morvanith] the web engine lacks %s\n", f.name);
      std::abort();
    }
    __atomic_store_n(f.slot, fn, __ATOMIC_RELEASE);
  }
}

}  // namespace

// A thread that finds a slot still at its loader entry waits here until the
// library is loaded, then takes the real address.
void* mv_web_engine_resolve(void** slot) {
  std::call_once(loaded, load_all);
  return __atomic_load_n(slot, __ATOMIC_ACQUIRE);
}

// The loader's common entry: saves the argument registers (and %al, the
// vector count of a variadic call), asks for the function whose slot is in
// %r11 and jumps to it. Seven pushes plus the return address keep the stack
// 16-byte aligned for the call.
asm(R"(
    .pushsection .text
    .p2align 4
    .type mv_web_engine_lazy, @function
mv_web_engine_lazy:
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
    call mv_web_engine_resolve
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
    .size mv_web_engine_lazy, .-mv_web_engine_lazy
    .popsection
)");

// Per function: the public entry, its loader entry and its slot, which
// starts at the loader entry.
#define MV_WEB_ENGINE_FUNCTION(name)                 \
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
      "    jmp mv_web_engine_lazy\n"                  \
      ".popsection\n");
#include "platform/linux/web_engine_functions.inc"
#undef MV_WEB_ENGINE_FUNCTION
