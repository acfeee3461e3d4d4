// The reference of the start-up benchmark: the smallest QML window program,
// built with the same Qt as the client.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/minimal.qml")));
    return engine.rootObjects().isEmpty() ? 1 : application.exec();
}
