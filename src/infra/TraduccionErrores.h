#pragma once

#include <QString>

#include <exception>

namespace infra {

class EOleException;

// The user text of an exception: the message-table text of its number, or its own
// message when it has none. Writes both traces. Never raises.
QString TranslateExc(const std::exception& e) noexcept;

// The message number of an exception, 0 when it keeps its own message.
int NumeroMensajeExcepcion(const std::exception& e);

// The message number of a SQL Server provider error, 0 for none (and for any other provider).
int TraducirErrorSqlServer(const EOleException& e);

// "Quil_msg.atg" in the program's folder.
QString RutaTablaMensajes();

}  // namespace infra
