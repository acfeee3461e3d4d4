// Linked into a program, ends it at the first frame its first Qt Quick window
// presents: the process's whole life is then its start-up up to that frame,
// timed from outside like any command. Writes "first-frame" to standard
// output first, so that a run that ended any other way shows.
#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>

#include <cstdio>

#include <unistd.h>

namespace {

class FirstFrame : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_hooked && event->type() == QEvent::Show) {
            if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
                m_hooked = true;
                connect(
                    window, &QQuickWindow::frameSwapped, window,
                    [] {
                        std::fputs("first-frame\n", stdout);
                        std::fflush(stdout);
                        _exit(0);
                    },
                    Qt::DirectConnection);
            }
        }
        return false;
    }

private:
    bool m_hooked = false;
};

void installFirstFrameHook()
{
    QCoreApplication::instance()->installEventFilter(new FirstFrame(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstFrameHook)
