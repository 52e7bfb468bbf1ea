#pragma once

#include <QString>
#include <QStringList>

namespace store {

// The tax authority's announcements (the events of its answers) this installation has seen,
// kept in "EventosAfip.txt" of the working directory: one "yyyy-mm-dd<TAB>code: text" line
// each, the date it was first seen.
class EventosAfip {
public:
    explicit EventosAfip(const QString& carpeta);

    // Keeps the events of an answer ("code: text" per line) not seen before and returns them.
    QStringList Registrar(const QString& eventos) const;
    // Every event seen, "dd/mm/yyyy code: text", oldest first.
    QStringList Conocidos() const;

private:
    QString archivo_;
};

}  // namespace store
