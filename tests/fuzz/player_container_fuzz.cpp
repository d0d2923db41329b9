// The player's container reader on an arbitrary puzzle program file: the
// member table, or ContainerError; then every member is read. Members lie
// inside the file, in order, without gaps, and read back at their size.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "puzzle/container.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes as a file in memory, opened by its /proc path.
  const int fd = ::memfd_create("container", MFD_CLOEXEC);
  if (fd < 0) tx::fuzz::fail("memfd_create");
  if (size && ::write(fd, data, size) != static_cast<ssize_t>(size)) tx::fuzz::fail("memfd write");
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    const tx::player::Container container(path);
    std::int64_t next = -1;
    for (const tx::player::Member& member : container.members()) {
      tx::fuzz::check(member.start >= 0 && member.start <= member.end &&
                          member.end <= static_cast<std::int64_t>(size),
                      "a member outside the file");
      tx::fuzz::check(next < 0 || member.start == next, "members with a gap or an overlap");
      next = member.end;
      tx::fuzz::check(container.read(member).size() == static_cast<std::size_t>(member.size()),
                      "a member read back at another size");
    }
    tx::player::findMemberByFileName(container.members(), "picture.jpg");
  } catch (const tx::player::ContainerError&) {
  }
  ::close(fd);
  return 0;
}
