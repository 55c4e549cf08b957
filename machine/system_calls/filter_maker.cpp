// Writes the C++ source of the engine child's seccomp program (see
// machine/system_call_filter.h): what libseccomp makes of the allowed
// calls, made twice with two stand-ins for the child's process id. The two
// may differ only in the constants of comparisons, one with each stand-in:
// those instructions are where the child writes its own id.
#include <cstdio>
#include <exception>
#include <vector>

#include "machine/system_calls/allowed_calls.h"

namespace {

constexpr pid_t stand_ins[] = {0x12345, 0x2ABCD};

bool same_but_constant(const sock_filter& a, const sock_filter& b) {
  return a.code == b.code && a.jt == b.jt && a.jf == b.jf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: filter_maker OUTPUT.cpp\n");
    return 2;
  }
  try {
    const auto a = mirald::allowed_calls_program(stand_ins[0]);
    const auto b = mirald::allowed_calls_program(stand_ins[1]);
    std::vector<std::size_t> slots;
    bool sound = a.size() == b.size();
    for (std::size_t i = 0; sound && i < a.size(); ++i) {
      if (a[i].k == b[i].k && same_but_constant(a[i], b[i])) continue;
      sound = same_but_constant(a[i], b[i]) && a[i].code == (BPF_JMP | BPF_JEQ | BPF_K) &&
              a[i].k == static_cast<__u32>(stand_ins[0]) &&
              b[i].k == static_cast<__u32>(stand_ins[1]);
      slots.push_back(i);
    }
    if (!sound || slots.empty()) {
      std::fprintf(stderr, "filter_maker: the process id is not one constant of the program\n");
      return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
      std::perror(argv[1]);
      return 1;
    }
    std::fprintf(out,
                 "// Made by machine/system_calls/filter_maker.cpp.\n"
                 "#include \"machine/system_call_filter.h\"\n\n"
                 "namespace mirald::made {\nnamespace {\n\nconst sock_filter instructions[] = {\n");
    for (const sock_filter& op : a)
      std::fprintf(out, "    {0x%04x, %u, %u, 0x%08x},\n", op.code, op.jt, op.jf, op.k);
    std::fprintf(out, "};\n\nconst std::uint16_t slots[] = {");
    for (std::size_t i = 0; i < slots.size(); ++i)
      std::fprintf(out, "%s%zu", i ? ", " : "", slots[i]);
    std::fprintf(out,
                 "};\n\n}  // namespace\n\n"
                 "extern const std::span<const sock_filter> program(instructions);\n"
                 "extern const std::span<const std::uint16_t> self_slots(slots);\n\n"
                 "}  // namespace mirald::made\n");
    if (std::fclose(out) != 0) {
      std::perror(argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "filter_maker: %s\n", e.what());
    return 1;
  }
  return 0;
}
