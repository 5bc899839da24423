// The plain-Qt side of the start-up benchmark: a main window with a menu bar
// and a text editor, nothing else, built as any small Qt program would be.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTextEdit>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Minimal");
  QMenu* file = window.menuBar()->addMenu("&File");
  file->addAction("E&xit", &window, &QWidget::close);
  window.menuBar()->addMenu("&Help")->addAction("&About");
  window.setCentralWidget(new QTextEdit);
  window.resize(760, 520);
  window.show();
  return app.exec();
}
