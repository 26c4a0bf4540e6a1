/*
 * Collects the text of each Qt log message while an instance lives: construction empties the list
 * and installs a recording handler, and destruction puts back the previous handler.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

/// The log lines of a stretch of code.
class LogRecorder
{
public:
    LogRecorder()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); });
    }

    ~LogRecorder()
    {
        qInstallMessageHandler(m_previous);
    }

    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // It is static because the handler is a plain function pointer whose lambda can capture
    // nothing.
    static inline QStringList s_lines;

private:
    QtMessageHandler m_previous = nullptr;
};
