/*
 * Applies the keyboard shortcuts stored in a company table to the actions of a window, and writes
 * changed or default keys back. TConfigureKeys reads with one-off queries built by
 * SentenciaVentana, while TdmConfigureKeys, made on first demand by DatosTeclas, keeps two keyset
 * tables open for editing. Both reach the company connection through Sesion(), so a session must
 * be installed before a query runs or a table opens. Saving and restoring run in a transaction,
 * and a failure inside it passes through Deshacer before the error travels on.
 */
#include "session/ConfigureKeys.h"

#include "infra/CB4DataBaseBR.h"
#include "infra/CB4TableBR.h"
#include "infra/Dialecto.h"
#include "session/Inicializacion.h"

#include <QAction>
#include <QKeySequence>
#include <QSqlQuery>
#include <QVariant>

namespace session {

namespace {

int Tag(const QAction* accion) { return accion->property("Tag").toInt(); }

// Actions of other process families that bring their shortcuts with them.
bool ConservaAtajo(const QAction* accion)
{
    const QString nombre = accion->objectName();
    return nombre.startsWith(QLatin1String("ActCD")) || nombre.startsWith(QLatin1String("ArtSC"));
}

infra::TCB4DataBaseBR& Empresa() { return Sesion().BaseEmpresa(); }

}  // namespace

QString SentenciaVentana(const QString& tabla, const QString& clave)
{
    const QString vacio = infra::Dialecto::texto(QString());
    return QStringLiteral(" SELECT *  FROM ") + tabla + QStringLiteral(" WHERE form = ") +
           infra::Dialecto::texto(clave) + QStringLiteral(" AND ") + QStringLiteral("       (teclas <> ") + vacio +
           QStringLiteral(" OR teclas_def <> ") + vacio + QStringLiteral(")");
}

QKeySequence AtajoDeTexto(const QString& teclas)
{
    const QString texto = teclas.trimmed();
    if (texto.isEmpty())
        return {};
    const QKeySequence secuencia = QKeySequence::fromString(texto, QKeySequence::PortableText);
    // fromString marks a chord it cannot parse with Key_unknown. One such chord discards the whole
    // sequence, so an action never gets part of a multi-chord shortcut.
    for (int i = 0; i < secuencia.count(); ++i)
        if (secuencia[i].key() == Qt::Key_unknown)
            return {};
    return secuencia;
}

TConfigureKeys::TConfigureKeys(const QString& tabla, const QString& campos, const QString& parametro)
    : tabla_(tabla), campos_(campos), parametro_(parametro)
{}

TConfigureKeys::~TConfigureKeys() = default;

// Clears first and assigns afterwards, so an ordinary action without a row ends with no shortcut.
// Actions with Tag 1 are skipped in both passes. Those ConservaAtajo recognizes escape just the
// clearing: a row with their name still replaces their shortcut. A row whose teclas gives no
// sequence removes the shortcut of its action.
void TConfigureKeys::AplicarTeclas(const QList<ListaAcciones>& listas, const QString& clave)
{
    for (const ListaAcciones& lista : listas)
        for (QAction* accion : lista)
            if (Tag(accion) != 1 && !ConservaAtajo(accion))
                accion->setShortcut(QKeySequence());

    QSqlQuery consulta = Empresa().conexion().consultar(SentenciaVentana(tabla_, clave));
    while (consulta.next()) {
        // The trimming covers the stored name alone; objectName must equal the result exactly,
        // case included.
        const QString nombre = consulta.value(QStringLiteral("accion")).toString().trimmed();
        const QKeySequence atajo = AtajoDeTexto(consulta.value(QStringLiteral("teclas")).toString());
        for (const ListaAcciones& lista : listas)
            for (QAction* accion : lista)
                if (Tag(accion) != 1 && accion->objectName() == nombre)
                    accion->setShortcut(atajo);
    }
}

// Queries the table again on each call and returns the text of the first matching row, not a
// parsed sequence. An empty result means either that no row matched or that its current key is
// blank.
QString TConfigureKeys::TeclasDeAccion(const QString& accion, const QString& clave)
{
    QSqlQuery consulta = Empresa().conexion().consultar(SentenciaVentana(tabla_, clave));
    while (consulta.next())
        if (consulta.value(QStringLiteral("accion")).toString().trimmed() == accion)
            return consulta.value(QStringLiteral("teclas")).toString().trimmed();
    return {};
}

void TConfigureKeys::RestaurarTeclas(const QString& clave) { DatosTeclas().RestaurarTeclas(clave); }

TdmConfigureKeys& TConfigureKeys::DatosTeclas()
{
    // Opening the tables has to wait until here: TInicializacion::Crear builds this object before
    // CrearSesion installs the session, when Sesion() would still throw.
    if (!datos_)
        datos_ = std::make_unique<TdmConfigureKeys>(tabla_, campos_, parametro_);
    return *datos_;
}

// Both tables are given the address of the connection, which this struct does not own and which
// must outlive it.
struct TdmConfigureKeys::Tablas {
    explicit Tablas(infra::TCB4DataBaseBR& empresa)
        : base(empresa), tblConfiguraTeclado(&empresa), TblConfiguraTecladoFormAccion(&empresa)
    {}

    infra::TCB4DataBaseBR& base;
    infra::TCB4TableBR tblConfiguraTeclado;
    infra::TCB4TableBR TblConfiguraTecladoFormAccion;
};

TdmConfigureKeys::TdmConfigureKeys(const QString& tabla, const QString& campos, const QString& parametro)
    : tabla_(tabla), campos_(campos), parametro_(parametro), tablas_(std::make_unique<Tablas>(Empresa()))
{
    for (infra::TCB4TableBR* t : {&tablas_->tblConfiguraTeclado, &tablas_->TblConfiguraTecladoFormAccion}) {
        t->setCursorType(infra::TipoCursor::Keyset);
        t->setDatabaseName(tablas_->base.DatabaseName());
        t->setTableName(tabla_);
        t->open();
    }
}

TdmConfigureKeys::~TdmConfigureKeys() = default;

// Updates the row of the accion and form pair, or appends one when there is none. The default key
// is not written in either case.
void TdmConfigureKeys::GrabarTecla(const QString& accion, const QString& clave, const QString& teclas)
{
    infra::TCB4TableBR& t = tablas_->tblConfiguraTeclado;
    if (t.LocalizarPorIndice(campos_, QStringLiteral("accion;form"), {accion, clave})) {
        t.edit();
        t.setValue(QStringLiteral("teclas"), teclas);
    } else {
        t.append();
        t.setValue(QStringLiteral("accion"), accion);
        t.setValue(QStringLiteral("form"), clave);
        t.setValue(QStringLiteral("teclas"), teclas);
    }
    try {
        t.post();
    } catch (...) {
        // Leaves the edit or insert state, so the next GrabarTecla does not start on top of the
        // rejected values.
        t.cancel();
        throw;
    }
}

void TdmConfigureKeys::GrabarCambios()
{
    // Without a registered routine there is nothing to write, and no transaction is opened.
    if (!rutinaGrabar_)
        return;
    infra::TCB4DataBaseBR& base = tablas_->base;
    base.RegistrarTabla(tabla_);
    base.IniciarTransaccion();
    try {
        // What the routine writes over this connection is confirmed or undone as a whole.
        rutinaGrabar_();
        base.ConfirmarTransaccion();
    } catch (...) {
        Deshacer();
        throw;
    }
}

void TdmConfigureKeys::RestaurarTeclas(const QString& clave)
{
    infra::TCB4DataBaseBR& base = tablas_->base;
    base.RegistrarTabla(tabla_);
    base.IniciarTransaccion();
    try {
        // One statement whatever the rows: the table is the whole suite's, locked as briefly as possible.
        tablas_->tblConfiguraTeclado.CopiarCampo(
            QStringLiteral("teclas_Def"), QStringLiteral("teclas"),
            clave.isEmpty() ? QString() : QStringLiteral("form=") + infra::Dialecto::texto(clave));
        base.ConfirmarTransaccion();
    } catch (...) {
        Deshacer();
        throw;
    }
}

// Rolls back and reads the shortcut table again, so it never shows rows that were undone.
// Called while an error is on its way to the user: nothing here may replace it.
void TdmConfigureKeys::Deshacer()
{
    infra::TCB4DataBaseBR& base = tablas_->base;
    try {
        // The failure may have come from the confirmation itself, with the transaction already
        // ended.
        if (base.enTransaccion())
            base.DeshacerTransaccion();
    } catch (...) {
    }
    for (infra::TCB4TableBR* t : {&tablas_->tblConfiguraTeclado, &tablas_->TblConfiguraTecladoFormAccion}) {
        // A pending edit is dropped before the rows are read again.
        t->cancel();
        // Each table has its own try, so a failed reread of the first does not keep the second
        // from being refreshed.
        try {
            if (t->isOpen())
                t->Refrescar();
        } catch (...) {
        }
    }
}

}  // namespace session
