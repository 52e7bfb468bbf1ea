/*
 * Sends log entries to one replaceable destination: callers fetch the current sink and send
 * through it, and the system log, created on first use, serves while no other is installed.
 */
#include "platform/EventSink.h"

#include <syslog.h>

#include <utility>

namespace platform {

namespace {

EventSink* instalado = nullptr;

}  // namespace

EventSink& EventSink::Instancia()
{
    static SyslogSink sistema;
    return instalado ? *instalado : sistema;
}

void EventSink::instalar(EventSink* sink) { instalado = sink; }

SyslogSink::~SyslogSink()
{
    if (!ident_.isEmpty())
        closelog();
}

void SyslogSink::enviar(const QString& origen, TipoEvento tipo, const QString& texto)
{
    const QByteArray ident = origen.toUtf8();
    if (ident != ident_) {
        // The previous identity stays alive until openlog has the new one.
        const QByteArray anterior = std::exchange(ident_, ident);
        openlog(ident_.constData(), LOG_PID, LOG_USER);
    }
    // The text goes through "%s" so that a percent sign in it stays literal.
    syslog(tipo == TipoEvento::Error ? LOG_ERR : LOG_INFO, "%s", texto.toUtf8().constData());
}

}  // namespace platform
