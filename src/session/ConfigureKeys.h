#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QAction;

namespace session {

class TdmConfigureKeys;

// A window's action list, as the shortcut service sees it.
using ListaAcciones = QList<QAction*>;

// A key text of the table in the platform's portable notation ("Ctrl+F5"); an empty or
// unreadable text gives no shortcut.
QKeySequence AtajoDeTexto(const QString& teclas);

// The rows of one window (`clave`) of the shortcut table that carry a current or a default key.
QString SentenciaVentana(const QString& tabla, const QString& clave);

// The keyboard shortcuts of every window's actions, kept in the company's shortcut table.
// An action's tag is its QObject property "Tag" (int, 0 when absent).
class TConfigureKeys {
public:
    TConfigureKeys(const QString& tabla, const QString& campos, const QString& parametro);
    ~TConfigureKeys();

    void AplicarTeclas(const QList<ListaAcciones>& listas, const QString& clave);
    QString TeclasDeAccion(const QString& accion, const QString& clave);
    void RestaurarTeclas(const QString& clave);
    TdmConfigureKeys& DatosTeclas();

private:
    QString tabla_, campos_, parametro_;
    std::unique_ptr<TdmConfigureKeys> datos_;
};

// The shortcut table through the suite table objects.
class TdmConfigureKeys {
public:
    TdmConfigureKeys(const QString& tabla, const QString& campos, const QString& parametro);
    ~TdmConfigureKeys();

    void GrabarTecla(const QString& accion, const QString& clave, const QString& teclas);
    // Runs the registered save routine inside one transaction of the company connection.
    void GrabarCambios();
    void setRutinaGrabar(std::function<void()> rutina) { rutinaGrabar_ = std::move(rutina); }
    // Current keys := default keys for one window, or for every window when `clave` is empty,
    // in one transaction of the company connection.
    void RestaurarTeclas(const QString& clave);

private:
    void Deshacer();

    struct Tablas;
    QString tabla_, campos_, parametro_;
    std::unique_ptr<Tablas> tablas_;
    std::function<void()> rutinaGrabar_;
};

}  // namespace session
