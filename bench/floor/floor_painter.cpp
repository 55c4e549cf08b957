// The floor that the runner's key latency is set beside: a program that
// does nothing but repaint a whole 80 x 25 screen, one colour change a row,
// in one write for each key it reads, as fast as a terminal program can.
// q ends it.
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

std::string screen(unsigned turn) {
  std::string out = "\x1b[H";
  for (int row = 0; row < 25; ++row) {
    out += row % 2 ? "\x1b[0;37;44m" : "\x1b[0;30;47m";
    std::string line = std::to_string(turn) + " ligne " + std::to_string(row + 1) + ' ';
    while (line.size() < 80) line += "Le texte se lit ligne par ligne, page par page. ";
    line.resize(row == 24 ? 79 : 80);
    out += line;
  }
  return out;
}

bool write_all(const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  termios saved{};
  const bool terminal = tcgetattr(0, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
  }
  unsigned turn = 0;
  write_all(screen(turn));
  char key[64];
  for (ssize_t n; (n = read(0, key, sizeof key)) > 0;) {
    if (std::string(key, static_cast<std::size_t>(n)).find('q') != std::string::npos) break;
    if (!write_all(screen(++turn))) break;
  }
  if (terminal) tcsetattr(0, TCSANOW, &saved);
  return 0;
}
