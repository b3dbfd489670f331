#pragma once

// An X server of a test's own: Xvfb picks a free display itself and says which, so suites that
// each start one never meet on the same display.

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

// Starts the server in x and returns its display (":N"); empty when no Xvfb is installed or it
// does not say its display within 20 s.
inline QString StartXServer(QProcess& x, QSize screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return {};
    x.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    if (!x.waitForStarted(10000)) return {};
    QByteArray announced;
    const bool said = QTest::qWaitFor(
        [&] {
            announced += x.readAllStandardOutput();
            return announced.contains('\n');
        },
        20000);
    return said ? QStringLiteral(":%1").arg(QString::fromLatin1(announced).trimmed()) : QString();
}
