// Captures an X window (by id, or the whole screen) into a PNG file: the screenshots that
// whole-program tests keep as artifacts. Usage: xshot OUTPUT.png [WINDOW-ID]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: xshot OUTPUT.png [WINDOW-ID]\n");
    return 2;
  }
  QGuiApplication application(argc, argv);
  const WId window = argc > 2 ? static_cast<WId>(std::strtoull(argv[2], nullptr, 0)) : 0;
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window);
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "xshot: cannot capture window %llu\n",
                 static_cast<unsigned long long>(window));
    return 1;
  }
  return 0;
}
