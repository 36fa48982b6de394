// The window display as the program sees it: a stand-in that loads the
// window itself (window.cpp, linked with SDL2 and the window system's
// libraries) from its module only when the window is chosen or `auto` asks
// whether it could open. A run without the window loads none of those
// libraries, which would cost every start-up more than the run itself.
//
// The module lies beside the program in the build, and in the library
// folder the install gives it otherwise; it takes everything else it uses
// from the program, which exports its symbols for it.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>

#include <string>

#include "platform/host/display/display.h"

namespace host {

namespace {

const Display* g_loaded = nullptr;
std::string g_load_error;  // why the module could not be loaded, once tried
bool g_tried = false;

// The folder the program was started from.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

constexpr unsigned char kNativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;

// Whether `count` entries of `entry_size` bytes from `offset`, and what
// `fits` says of each, lie within a file of `size` bytes.
template <typename Entry, typename Fits>
bool TableFits(int fd, uint64_t size, uint64_t offset, unsigned count, Fits fits) {
  if (offset > size || uint64_t{count} * sizeof(Entry) > size - offset) return false;
  for (unsigned i = 0; i < count; ++i) {
    Entry entry;
    if (pread(fd, &entry, sizeof entry, static_cast<off_t>(offset + i * sizeof entry)) !=
            static_cast<ssize_t>(sizeof entry) ||
        !fits(entry)) {
      return false;
    }
  }
  return true;
}

// Whether the file at `path` holds every byte its ELF header says it has:
// its program headers and each segment, which the loader maps, and its
// section headers and sections, which tools that read loaded libraries
// (debuggers, sanitizers, profilers) map too. A file that ends short is
// mapped all the same, and the first read past its end kills the process
// with SIGBUS. What is not an ELF file of this machine's kind (empty, a
// folder, another header) is left to the loader, which says so cleanly.
bool WholeModule(const std::string& path, std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat status;
  ElfW(Ehdr) header;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kNativeClass ||
      header.e_phentsize != sizeof(ElfW(Phdr))) {
    close(fd);
    return true;
  }
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  bool whole = TableFits<ElfW(Phdr)>(fd, size, header.e_phoff, header.e_phnum, [size](const ElfW(Phdr)& segment) {
    return segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset;
  });
  if (whole && header.e_shoff != 0) {
    whole = header.e_shentsize == sizeof(ElfW(Shdr)) &&
            TableFits<ElfW(Shdr)>(fd, size, header.e_shoff, header.e_shnum, [size](const ElfW(Shdr)& section) {
              return section.sh_type == SHT_NOBITS ||
                     (section.sh_offset <= size && section.sh_size <= size - section.sh_offset);
            });
  }
  close(fd);
  if (!whole) why = path + " is cut short (" + std::to_string(size) + " bytes)";
  return whole;
}

bool Load(std::string& error) {
  if (!g_tried) {
    g_tried = true;
    const std::string folder = ProgramFolder();
    for (const std::string& path : {folder + "/" PALETTE_DEMO_WINDOW_MODULE,
                                    folder + "/" PALETTE_DEMO_WINDOW_MODULE_DIR "/" PALETTE_DEMO_WINDOW_MODULE}) {
      if (access(path.c_str(), F_OK) != 0) continue;
      if (!WholeModule(path, g_load_error)) break;
      void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!module) {
        g_load_error = dlerror();
        break;
      }
      g_loaded = static_cast<const Display*>(dlsym(module, "palette_demo_window"));
      if (!g_loaded) g_load_error = path + " holds no window display";
      break;
    }
    if (!g_loaded && g_load_error.empty()) {
      g_load_error = PALETTE_DEMO_WINDOW_MODULE " is neither beside the program nor in " + folder +
                     "/" PALETTE_DEMO_WINDOW_MODULE_DIR;
    }
  }
  if (!g_loaded) error = "--display=window: cannot load the window display: " + g_load_error;
  return g_loaded != nullptr;
}

bool Available() {
  std::string error;
  return Load(error) && g_loaded->available();
}

bool Open(const common::Options& options, std::string& error) { return Load(error) && g_loaded->open(options, error); }

void ModeChanged(uint8_t mode) { g_loaded->mode_changed(mode); }

void FrameEnded(int64_t frame) { g_loaded->frame_ended(frame); }

void Close() {
  if (g_loaded) g_loaded->close();
}

}  // namespace

const Display kWindowDisplay = {"window", Available, Open, ModeChanged, FrameEnded, Close};

}  // namespace host
