// The floor of the start-up benchmark: the least a Qt program does to show a window as the
// program's window system does (a QWindow drawn through a backing store), covering the screen's
// available area in one colour, then waiting for the end.
#include <QBackingStore>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

class BareWindow final : public QWindow {
public:
    BareWindow() : m_store(this) {}

protected:
    void exposeEvent(QExposeEvent*) override
    {
        if (!isExposed())
            return;
        const QRect all(QPoint(0, 0), size());
        m_store.resize(size());
        m_store.beginPaint(all);
        if (QPaintDevice* device = m_store.paintDevice()) {
            QPainter painter(device);
            painter.fillRect(all, QColor(0x40, 0x40, 0x48));
        }
        m_store.endPaint();
        m_store.flush(all);
    }

private:
    QBackingStore m_store;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    BareWindow window;
    window.setGeometry(application.primaryScreen()->availableGeometry());
    window.show();
    return application.exec();
}
