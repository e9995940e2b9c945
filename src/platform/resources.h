#pragma once

// Module resources as data. A module is our own executable, whose resources are blobs embedded at
// build time (none by default), or a Windows executable file, whose PE resource directory is read
// as data. Code from another file is never loaded or run.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvi::platform {

// A source of resources, found by type and name ("#123" for an integer id, as the Windows resource
// functions take one; names compare without regard to ASCII letter case). The bytes stay valid
// for as long as the module lives.
class TResourceModule {
 public:
  virtual ~TResourceModule() = default;
  // The resource's bytes, or nothing when the module lacks it.
  virtual std::optional<std::span<const std::uint8_t>> Find(std::string_view type,
                                                            std::string_view name) const = 0;
};

// Resources held in memory: our own executable's embedded blobs, and test fixtures.
class TEmbeddedResources : public TResourceModule {
 public:
  // Adds (or replaces) a resource; `bytes` must outlive the module.
  void Add(std::string_view type, std::string_view name, std::span<const std::uint8_t> bytes);
  std::optional<std::span<const std::uint8_t>> Find(std::string_view type,
                                                    std::string_view name) const override;

 private:
  std::map<std::string, std::span<const std::uint8_t>> m_resources;  // by folded "type\0name"
};

// The resources of our own executable.
TEmbeddedResources& ProgramModule();

// A Windows executable file, mapped read-only.
class TPeFileModule : public TResourceModule {
 public:
  // Opens the file (a host path); null when it cannot be read or is no PE image, with the reason (CP932) in
  // `error` when given.
  static std::unique_ptr<TPeFileModule> Open(std::string_view fileName,
                                             std::string* error = nullptr);
  ~TPeFileModule() override;
  TPeFileModule(const TPeFileModule&) = delete;
  TPeFileModule& operator=(const TPeFileModule&) = delete;

  std::optional<std::span<const std::uint8_t>> Find(std::string_view type,
                                                    std::string_view name) const override;

 private:
  TPeFileModule(const std::uint8_t* base, std::size_t size) : m_base(base), m_size(size) {}
  const std::uint8_t* m_base;
  std::size_t m_size;
};

}  // namespace orvi::platform
