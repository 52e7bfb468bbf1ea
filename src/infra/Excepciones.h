#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace infra {

// Base of every error the program raises: it carries the user message in Spanish.
// The class name is what the error translation classifies by, so each class
// reports the name of the error kind it stands for.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    virtual QString className() const { return QStringLiteral("Exception"); }

private:
    QString message_;
    QByteArray utf8_;
};

// The message an error carries: the program's own text, or what the library said.
inline QString MensajeDe(const std::exception& e)
{
    const auto* propia = dynamic_cast<const Exception*>(&e);
    return propia ? propia->message() : QString::fromUtf8(e.what());
}

#define INFRA_EXCEPTION_CLASS(Name, Base)                                                                              \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        QString className() const override { return QStringLiteral(#Name); }                                           \
    }

// An error that carries a numeric code besides its message.
#define INFRA_CODED_EXCEPTION_CLASS(Name, CodeType)                                                                    \
    class Name : public Exception {                                                                                    \
    public:                                                                                                            \
        Name(QString message, CodeType errorCode) : Exception(std::move(message)), errorCode_(errorCode) {}            \
        QString className() const override { return QStringLiteral(#Name); }                                           \
        CodeType errorCode() const { return errorCode_; }                                                              \
                                                                                                                       \
    private:                                                                                                           \
        CodeType errorCode_;                                                                                           \
    }

// An error of the suite's table objects and of the database layer that has no
// engine error code of its own.
INFRA_EXCEPTION_CLASS(EDatabaseError, Exception);

// An error reported by the database engine. `errorCode` is the OLE DB result code
// the error stands for (the translation tables are keyed on it), `source` names the
// provider ("Microsoft OLE DB Provider for SQL Server" for SQL Server) and
// `nativeError` is the engine's own error number, 0 when the driver gives none.
class EOleException : public Exception {
public:
    EOleException(QString message, qint64 errorCode, QString source, int nativeError = 0)
        : Exception(std::move(message)), errorCode_(errorCode), source_(std::move(source)), nativeError_(nativeError)
    {}
    QString className() const override { return QStringLiteral("EOleException"); }
    qint64 errorCode() const { return errorCode_; }
    const QString& source() const { return source_; }
    int nativeError() const { return nativeError_; }

private:
    qint64 errorCode_;
    QString source_;
    int nativeError_;
};

// A lock of the company database that another station or program held longer than the
// connection waits (Conexion::SegundosEspera): the step ends, nothing half-written stays.
class EBaseBloqueada : public Exception {
public:
    explicit EBaseBloqueada(int segundos, QString operacion = {})
        : Exception(texto(segundos, operacion)), segundos_(segundos), operacion_(std::move(operacion))
    {}
    QString className() const override { return QStringLiteral("EBaseBloqueada"); }
    int segundos() const { return segundos_; }
    // The data module's operation that met it; empty until one names itself.
    const QString& operacion() const { return operacion_; }

private:
    static QString texto(int segundos, const QString& operacion)
    {
        return QStringLiteral("La base de datos de la empresa estuvo bloqueada por otra estación o programa más de %1 "
                              "segundos%2. Lo que no se completó quedó como estaba: vuelva a intentarlo en un "
                              "momento.")
            .arg(segundos)
            .arg(operacion.isEmpty() ? QString() : QStringLiteral(" (operación %1)").arg(operacion));
    }
    int segundos_;
    QString operacion_;
};

// The suite's own error: a message, or a message-table number when the message is blank.
class EQuil : public Exception {
public:
    EQuil(QString message, int errorCode = 0) : Exception(std::move(message)), errorCode_(errorCode) {}
    QString className() const override { return QStringLiteral("EQuil"); }
    int errorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// A file input/output error; `errorCode` is the runtime's I/O code (2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, 100 end of file,
// 101 disk full, 106 invalid numeric input).
INFRA_CODED_EXCEPTION_CLASS(EInOutError, int);

// A system error of a COM-style service; `errorCode` is its HRESULT.
INFRA_CODED_EXCEPTION_CLASS(EOleSysError, qint64);

// An error of the suite's table objects; `errorCode` is the CodeBase-compatible code.
INFRA_CODED_EXCEPTION_CLASS(ECodeBase, int);

INFRA_EXCEPTION_CLASS(EInvalidGraphic, Exception);

INFRA_EXCEPTION_CLASS(EOutOfMemory, Exception);
INFRA_EXCEPTION_CLASS(EConvertError, Exception);
INFRA_EXCEPTION_CLASS(EAccessViolation, Exception);
INFRA_EXCEPTION_CLASS(EListError, Exception);
INFRA_EXCEPTION_CLASS(EInvalidOperation, Exception);
INFRA_EXCEPTION_CLASS(EPrinter, Exception);
INFRA_EXCEPTION_CLASS(EInvalidArgument, Exception);
INFRA_EXCEPTION_CLASS(ESocketError, Exception);

// Stream and file errors share a base so callers can catch them together.
INFRA_EXCEPTION_CLASS(EStreamError, Exception);
INFRA_EXCEPTION_CLASS(EFCreateError, EStreamError);
INFRA_EXCEPTION_CLASS(EFOpenError, EStreamError);
INFRA_EXCEPTION_CLASS(EReadError, EStreamError);
INFRA_EXCEPTION_CLASS(EWriteError, EStreamError);

}  // namespace infra
