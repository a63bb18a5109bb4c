// The yardstick for Quillark's start-up: the smallest Qt Widgets window, a dialog with one
// label. The label is Chinese, as Quillark's texts are, so both pay for finding a font with
// Chinese glyphs.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("bare"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("就绪。"), &dialog));
  dialog.show();
  return application.exec();
}
