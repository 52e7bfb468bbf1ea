#pragma once

#include <QList>
#include <QString>

namespace infra {

// The suite's message table "Quil_msg.atg", installed next to the program.
//
// File format: UTF-8 text, one row per line. The first line that is not a comment is
// the header, the tab-separated field names; it must name `ErrorCode` and `Message`
// (other fields are allowed and ignored). Each following line holds the fields of one
// row separated by tabs, e.g. "150<TAB>Ya existe un registro con esa clave.". Lines
// starting with "#" are comments and blank lines are skipped. Inside a message the two
// characters "\n" stand for a line break. Codes are compared as text, as written.
class TablaMensajes {
public:
    // Reads the file; raises EFOpenError when it cannot be opened and EReadError when
    // its header lacks one of the two fields.
    static TablaMensajes leer(const QString& ruta);

    // The message of `numero`: its own row, or else the row 1000 (numbers of 1000 and
    // more) or the row 0. Raises when no row or more than one row has the code.
    QString mensaje(int numero) const;

private:
    struct Fila {
        QString codigo;
        QString mensaje;
    };
    QList<const Fila*> filas(const QString& codigo) const;

    QList<Fila> filas_;
};

// `TablaMensajes::mensaje` that never raises: any failure of the lookup gives
// "Falló la creación de la Excepción".
QString LeerMensajeError(const QString& ruta, int numero);

}  // namespace infra
