#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kerfline Pattern Printer");
  QMainWindow window;
  window.setWindowTitle("Kerfline Pattern Printer");
  window.resize(800, 600);
  window.show();
  return app.exec();
}
