#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

enum class TipoEvento { Error, Informacion };

// Destination of the entries the Windows program sends to the application event log.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void enviar(const QString& origen, TipoEvento tipo, const QString& texto) = 0;

    // The sink in use: the system log unless another one was installed.
    static EventSink& Instancia();
    // Puts `sink` (not owned) in place of the system log; null goes back to it.
    static void instalar(EventSink* sink);
};

// The system log (syslog, read by the journal), with the event source as identity.
class SyslogSink : public EventSink {
public:
    ~SyslogSink() override;
    void enviar(const QString& origen, TipoEvento tipo, const QString& texto) override;

private:
    QByteArray ident_;  // openlog keeps the pointer, so the text lives here
};

}  // namespace platform
