/*
 * Connects a window's actions with the shortcut table: it loads the shortcuts into the action
 * lists, opens the dialog that edits them, and builds the line of text that tells the user which
 * keys work. Loading goes by ClaveFormulario, while the text reads its rows by ClaveTeclas.
 * Without a session the table is not read, and the text falls back to TextoTeclasDefecto.
 */
#include "framework/FrmAncestroInicial.h"
#include "framework/frmConfigureKeys.h"

#include "infra/CB4DataBaseBR.h"
#include "infra/Dialecto.h"
#include "session/ConfigureKeys.h"
#include "session/Inicializacion.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace framework {

// Keeps one entry per action list instead of joining them, so the grouping is still there for
// AplicarTeclas.
QList<session::ListaAcciones> Listas(const QList<TActionList*>& listas)
{
    QList<session::ListaAcciones> r;
    for (TActionList* lista : listas)
        r.append(lista->Acciones());
    return r;
}

// A window shown without a session (a tool, a test) has no shortcut table to read.
void TFrmAncestroInicial::CargarTeclas()
{
    if (!session::HaySesion())
        return;
    session::Sesion().ConfiguracionTeclas().AplicarTeclas(Listas(ListasAcciones()), ClaveFormulario());
}

void TFrmAncestroInicial::CargarTeclasUnaVez()
{
    if (teclasCargadas_)
        return;
    CargarTeclas();
    // Set after the load, so a load that throws is tried again next time. A call without a session
    // counts as done.
    teclasCargadas_ = true;
}

void TFrmAncestroInicial::ConfigurarTeclas(bool restaurarSistema)
{
    IniciarEspera();
    try {
        std::unique_ptr<TfrmConfigureKeys> dialogo(Crear<TfrmConfigureKeys>(this, ClaveFormulario(), ListasAcciones()));
        PrepararConfigTeclas(dialogo.get());
        // Comes after the PrepararConfigTeclas hook, so restaurarSistema has the last word on this
        // action's visibility.
        dialogo->actValoresAnteriorSistema->setVisible(restaurarSistema);
        dialogo->ShowModal();
    } catch (...) {
        TerminarEspera();
        throw;
    }
    TerminarEspera();
}

void TFrmAncestroInicial::PrepararConfigTeclas(QWidget*) {}

QString TFrmAncestroInicial::SentenciaTeclas(const QString& tabla, const QString& clave)
{
    // The table name is joined in as it stands, since it is an identifier; only the key becomes a
    // text literal.
    return QStringLiteral(" SELECT accion, orden FROM ") + tabla + QStringLiteral(" WHERE form = ") +
           infra::Dialecto::texto(clave);
}

QString TFrmAncestroInicial::TextoTeclas()
{
    if (!session::HaySesion())
        return TextoTeclasDefecto();
    session::TInicializacion& sesion = session::Sesion();
    QHash<QString, int> ordenes;
    QSqlQuery consulta =
        sesion.BaseEmpresa().conexion().consultar(SentenciaTeclas(sesion.TablaTeclas(), ClaveTeclas()));
    while (consulta.next()) {
        const QString accion = consulta.value(0).toString().trimmed();
        // With several rows for one action, the first one read wins.
        if (!ordenes.contains(accion))
            ordenes.insert(accion, consulta.value(1).toInt());
    }

    std::vector<std::pair<int, QString>> filas;
    for (TActionList* lista : ListasAcciones())
        for (QAction* accion : lista->Acciones()) {
            // Order 0 means "not in the text", and an action without a row gets the same 0.
            const int orden = ordenes.value(accion->objectName(), 0);
            if (orden == 0)
                continue;
            QString texto;
            TextoAccion(accion, texto);
            filas.emplace_back(orden, texto);
        }
    // Stable, so actions with equal order keep the sequence of the lists.
    std::stable_sort(filas.begin(), filas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    QString texto;
    for (const auto& fila : filas)
        texto += fila.second;
    if (texto.isEmpty())
        return TextoTeclasDefecto();
    // Drops the " - " that TextoAccion puts after each entry: "Aceptar (F5) - Salir (Esc) - "
    // loses its last three characters. An override of TextoAccion must end its text with a
    // separator of that length.
    texto.chop(3);
    return texto;
}

bool TFrmAncestroInicial::TextoAccion(QAction* accion, QString& texto)
{
    texto.clear();
    if (accion->shortcut().isEmpty())
        return false;
    QString caption = accion->text();
    caption.remove(QLatin1Char('&'));
    texto = caption + QStringLiteral(" (") + accion->shortcut().toString(QKeySequence::PortableText) +
            QStringLiteral(") - ");
    return true;
}

}  // namespace framework
