#pragma once

// The replaced global allocation functions of a test executable that watches every request,
// whoever makes it. Included by exactly one source file of an executable that replaces the
// global allocation functions; that file defines the two hooks below.
//
// The aligned forms are left to the library: their new and delete stay a pair of their own.

#include <cstddef>
#include <new>

namespace orvi::test {

// A block of n bytes, or nullptr when there is none (the throwing forms then throw bad_alloc).
void* HookAllocate(std::size_t n) noexcept;
// Frees a block HookAllocate made, or nothing for nullptr.
void HookFree(void* p) noexcept;

namespace alloc_hook {

inline void* AllocateOrThrow(std::size_t n) {
  void* p = HookAllocate(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace alloc_hook
}  // namespace orvi::test

void* operator new(std::size_t n) {
  return orvi::test::alloc_hook::AllocateOrThrow(n);
}
void* operator new[](std::size_t n) {
  return orvi::test::alloc_hook::AllocateOrThrow(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return orvi::test::HookAllocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return orvi::test::HookAllocate(n);
}
void operator delete(void* p) noexcept {
  orvi::test::HookFree(p);
}
void operator delete[](void* p) noexcept {
  orvi::test::HookFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
  orvi::test::HookFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  orvi::test::HookFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  orvi::test::HookFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  orvi::test::HookFree(p);
}
