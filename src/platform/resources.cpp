/*
 * Looks up resource bytes by type and name, either in a map held in memory or in the mapped bytes
 * of an executable file. Both sources hand out spans over bytes stored elsewhere, so no copy is
 * made. For a file, Open maps it and probes it once, and each later Find reads the mapping again
 * through FindPeResource.
 */
#include "platform/resources.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/charset.h"
#include "platform/files.h"
#include "platform/pe_resources.h"

namespace orvi::platform {
namespace {

// Folds only ASCII a to z and ends each part with a null, so "ab" + "c" and "a" + "bc" give
// different keys. Add and Find must both build their keys here.
std::string ResourceKey(std::string_view type, std::string_view name) {
  std::string key;
  for (std::string_view part : {type, name}) {
    for (char c : part) key.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
    key.push_back('\0');
  }
  return key;
}

}  // namespace

void TEmbeddedResources::Add(std::string_view type, std::string_view name,
                             std::span<const std::uint8_t> bytes) {
  m_resources[ResourceKey(type, name)] = bytes;
}

std::optional<std::span<const std::uint8_t>> TEmbeddedResources::Find(std::string_view type,
                                                                      std::string_view name) const {
  const auto it = m_resources.find(ResourceKey(type, name));
  if (it == m_resources.end()) return std::nullopt;
  return it->second;
}

TEmbeddedResources& ProgramModule() {
  static TEmbeddedResources module;
  return module;
}

std::unique_ptr<TPeFileModule> TPeFileModule::Open(std::string_view fileName, std::string* error) {
  const auto fail = [&](const std::string& message) {
    if (error != nullptr) *error = message;
    return nullptr;
  };
  const int fd = ::open(std::string(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(LastErrorMessage());
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // The message is taken before close, which may change errno.
    const std::string message = LastErrorMessage();
    ::close(fd);
    return fail(message);
  }
  // mmap refuses a length of zero, so an empty file is turned away here.
  if (!S_ISREG(st.st_mode) || st.st_size == 0) {
    ::close(fd);
    return fail("not a Windows executable");
  }
  void* base = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  const std::string mapError = base == MAP_FAILED ? LastErrorMessage() : std::string();
  ::close(fd);
  if (base == MAP_FAILED) return fail(mapError);
  // The mapping outlasts the closed descriptor. From here the module owns it, so a refusal below
  // unmaps it through the destructor.
  std::unique_ptr<TPeFileModule> module(new TPeFileModule(static_cast<const std::uint8_t*>(base),
                                                          static_cast<std::size_t>(st.st_size)));
  // A file that is no PE image at all is refused now rather than at every lookup.
  const TPeResourceKey none = TPeResourceKey::FromText("#0");
  // Missing, Found and Damaged all pass the probe; only NotPe refuses the file.
  const TPeResourceResult probe = FindPeResource({module->m_base, module->m_size}, none, none);
  if (probe.Status == TPeStatus::NotPe) return fail(probe.Error);
  return module;
}

TPeFileModule::~TPeFileModule() {
  ::munmap(const_cast<std::uint8_t*>(m_base), m_size);
}

std::optional<std::span<const std::uint8_t>> TPeFileModule::Find(std::string_view type,
                                                                 std::string_view name) const {
  const TPeResourceResult r = FindPeResource({m_base, m_size}, TPeResourceKey::FromText(type),
                                             TPeResourceKey::FromText(name));
  // Missing and Damaged both become an empty result here, and the error text is dropped.
  if (r.Status != TPeStatus::Found) return std::nullopt;
  return r.Data;
}

}  // namespace orvi::platform
