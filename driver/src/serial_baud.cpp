// Arbitrary rates through termios2. Kept apart from <termios.h>, whose
// definitions clash with the kernel's.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "serial_link.h"

namespace tidewire {

int SetCustomBaudRate(int fd, int baud) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return -1;
  tio.c_cflag &= ~CBAUD;
  tio.c_cflag |= BOTHER;
  tio.c_cflag &= ~(CBAUD << IBSHIFT);
  tio.c_cflag |= BOTHER << IBSHIFT;
  tio.c_ospeed = static_cast<speed_t>(baud);
  tio.c_ispeed = static_cast<speed_t>(baud);
  return ioctl(fd, TCSETS2, &tio) == 0 ? 0 : -1;
}

int ReadBaudRate(int fd) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return -1;
  return static_cast<int>(tio.c_ospeed);
}

}  // namespace tidewire
