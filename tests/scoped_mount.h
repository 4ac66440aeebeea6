// A mount made for one test and undone at the end of its scope, whatever the test did.
#pragma once

#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace tav49 {

class ScopedMount {
 public:
  // A tmpfs of the given size on target.
  static ScopedMount tmpfs(const std::string& target, const std::string& size) {
    ScopedMount mount(target);
    const std::string options = "size=" + size + ",mode=0755";
    mount.attach(::mount("tav49-test", target.c_str(), "tmpfs", 0, options.c_str()) == 0);
    return mount;
  }
  // target made read-only: a bind mount of itself, remounted without write.
  static ScopedMount readOnly(const std::string& target) {
    ScopedMount mount(target);
    mount.attach(::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0);
    if (mount.mounted_ &&
        ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      mount.reason_ = std::string("remount read-only: ") + strerror(errno);
    }
    return mount;
  }

  ScopedMount(ScopedMount&& other) noexcept
      : target_(other.target_), mounted_(other.mounted_), reason_(other.reason_) {
    other.mounted_ = false;
  }
  ~ScopedMount() {
    if (mounted_) umount2(target_.c_str(), MNT_DETACH);
  }

  // Why the mount could not be made; empty when it is in place.
  const std::string& reason() const { return reason_; }

 private:
  explicit ScopedMount(std::string target) : target_(std::move(target)) {
    if (geteuid() != 0) reason_ = "mounting needs root";
  }
  void attach(bool done) {
    if (!reason_.empty()) return;
    mounted_ = done;
    if (!done) reason_ = std::string("mount: ") + strerror(errno);
  }

  std::string target_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace tav49
