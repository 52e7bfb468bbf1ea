/*
 * Runs the main window over the data module: a grouped tree of pending vouchers, a table of
 * authorized ones and the actions on them. The constructor builds the actions and grids,
 * FormCreate sets the keys and date formats, and the first FormShow opens the session, starts
 * reading the pending list and queues any authorization asked for on the command line. Actions
 * pass through actLstExecute, which holds them back during a run and commits pending edits. Runs
 * report through callbacks of dm_ that ProgresoEnCurso installs and removes, and changes in the
 * two models lead to ActualizarTotales.
 */
#include "ui/frmFacturaElectronicaAR.h"

#include "ui_frmFacturaElectronicaAR.h"

#include "framework/Aplicacion.h"
#include "framework/Ayuda.h"
#include "framework/RetencionFoco.h"
#include "infra/Excepciones.h"
#include "infra/Formatos.h"
#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"
#include "session/LogueoBr.h"
#include "store/BloqueoEstaciones.h"
#include "store/Tablas.h"
#include "store/dmFacturaElectronicaAR.h"
#include "ui/AnchosColumnas.h"
#include "ui/ModeloAgrupado.h"
#include "ui/PaginasAyuda.h"
#include "ui/frmConfigureAppFE.h"
#include "ui/frmDestinosImp.h"
#include "ui/frmLogAfip.h"
#include "ui/frmProgress.h"
#include "ui/frmResumen.h"
#include "ui/frmUltNumComp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace ui {

namespace {

const QString kTitulo = QStringLiteral("Administración de comprobantes electrónicos");
// The window's settings values with the user's column widths of each grid.
const QString kAnchosPendientes = QStringLiteral("cxGPendientesAnchos");
// Size and position of the window, as the user left them.
const QString kGeometria = QStringLiteral("Geometria");
const QString kAnchosProcesados = QStringLiteral("cxGrid1Anchos");
// The pending rows read first when the window opens, a few screens, and the fewest read at a
// time afterwards; the time one part of the rest should take.
constexpr int kFilasPorPaso = 2000;
constexpr qint64 kMsPorPaso = 100;

struct ColumnaGrilla {
    const char* campo;
    int ancho;  // 0: as wide as its format or its values ask
};

// The pending grid's visible columns, in order.
const ColumnaGrilla kColumnasPendientes[] = {
    {"calc_estado", 60}, {"calc_consulta", 83}, {"T_Comp", 0},  {"N_Comp", 0},   {"Fecha_Emis", 0}, {"cod_client", 0},
    {"razon_soci", 0},   {"mon_cte", 0},        {"Importe", 0}, {"unidades", 0}, {"cotiz", 0},
};

// The authorized grid's visible columns, in order (RecId, punto_vta, id_gva12, id_gva12de,
// e_mail and nombre_ven stay hidden).
const ColumnaGrilla kColumnasProcesados[] = {
    {"seleccion", 32}, {"talonario", 0},  {"T_comp", 0},    {"N_Comp", 0},   {"Fecha_emis", 0}, {"cod_client", 0},
    {"razon_soci", 0}, {"cod_vended", 0}, {"mon_cte", 0},   {"Importe", 0},  {"unidades", 0},   {"cotiz", 0},
    {"cant_imp", 0},   {"ult_imp", 0},    {"cant_mail", 0}, {"ult_mail", 0}, {"cae", 0},        {"caicae_vto", 0},
};

// Shows only the listed columns, in the listed order, with their widths.
template <size_t N>
void OrdenarColumnas(QHeaderView* cabecera, const infra::ModeloDatos& modelo, const ColumnaGrilla (&columnas)[N],
                     const std::function<void(int, bool)>& ocultar)
{
    // Hiding is passed in as a function because QTreeView and QTableView each have their own
    // setColumnHidden and no common base declares it.
    for (int c = 0; c < modelo.columnCount(); ++c)
        ocultar(c, true);
    int posicion = 0;
    for (const ColumnaGrilla& columna : columnas) {
        const int logica = modelo.indice(QLatin1String(columna.campo));
        // A listed field that the table lacks is skipped and `posicion` stays put, so the columns
        // after it close up.
        if (logica < 0)
            continue;
        ocultar(logica, false);
        // moveSection takes positions on screen, hence visualIndex. In the pending grid
        // "calc_estado" goes to 0, "calc_consulta" to 1, and so on; columns already placed are not
        // disturbed, since each one moved comes from further right or stays where it is.
        cabecera->moveSection(cabecera->visualIndex(logica), posicion++);
        // Fields listed with 0 keep their width here; ConfigurarAnchos gives them theirs.
        if (columna.ancho > 0)
            cabecera->resizeSection(logica, columna.ancho);
    }
}

// A cell drawn as a link: underlined, in the link colour.
class DelegadoEnlace : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* opcion, const QModelIndex& indice) const override
    {
        // The base call comes first: it fills the font and palette that the next lines adjust.
        QStyledItemDelegate::initStyleOption(opcion, indice);
        opcion->font.setUnderline(true);
        const QColor enlace = opcion->palette.color(QPalette::Link);
        opcion->palette.setColor(QPalette::Text, enlace);
        // The colour for selected text is set too, so that the cell still reads as a link in a
        // selected row.
        opcion->palette.setColor(QPalette::HighlightedText, enlace);
    }
};

// A push button that shows an action and triggers it (through the action list).
void EnlazarBoton(QAbstractButton* boton, QAction* accion)
{
    // Copies the whole state of the action to the button, now and after every change of the
    // action, so that an update handler only has to enable or disable the action.
    auto copiar = [boton, accion] {
        boton->setText(accion->text());
        boton->setToolTip(accion->toolTip());
        boton->setEnabled(accion->isEnabled());
        boton->setVisible(accion->isVisible());
        // An action without an icon leaves the button with the one from its form.
        if (!accion->icon().isNull())
            boton->setIcon(accion->icon());
    };
    copiar();
    // The button is the context object, so the connection ends with it and the captured pointer is
    // not used after its destruction.
    QObject::connect(accion, &QAction::changed, boton, copiar);
    QObject::connect(boton, &QAbstractButton::clicked, accion, [accion] { accion->trigger(); });
}

infra::Importe Suma(const infra::ModeloDatos& modelo, const QString& campo)
{
    // Added up as infra::Importe, with each cell converted by the data module's own ImporteDe. An
    // empty table gives the initial value.
    infra::Importe total;
    for (int i = 0; i < modelo.filas(); ++i)
        total += store::TdmFacturaElectronicaAR::ImporteDe(modelo.valor(i, campo));
    return total;
}

// The progress window of one run or emission, reported to by the data module while it lives.
// A CAE run also counts its rejections and the emission beside it, and can be cancelled.
class ProgresoEnCurso {
public:
    ProgresoEnCurso(store::TdmFacturaElectronicaAR& dm, QWidget* padre, bool corridaCae = true)
        : dm_(dm), ventana_(padre)
    {
        // Just a CAE run gets the emission report and the cancel button; when vouchers are sent
        // again the column of rejections is hidden instead, and OnEmision stays unset.
        if (corridaCae) {
            dm.OnEmision = [this](int aEmitir, int emitidos) { ventana_.EmisionActualizar(aEmitir, emitidos); };
            ventana_.PermitirCancelar([&dm] { dm.CancelarCorrida(); });
        } else {
            ventana_.OcultarRechazados();
        }
        // The callbacks hold `this`, so the object must stay where it was built until its
        // destructor removes them.
        dm.OnProgreso = [this](int total, int actual, int rechazados) {
            ventana_.ProgresoActualizar(total, actual, rechazados);
        };
        dm.OnEspera = [this](const QString& texto) { ventana_.Aviso(texto); };
        // show() returns at once, unlike exec(), so the caller can go on to start the run with the
        // window open.
        ventana_.show();
    }
    ~ProgresoEnCurso()
    {
        // The body of the destructor runs before `ventana_` is destroyed, so no report can reach a
        // window that is gone. This also holds when the run ends with an exception.
        dm_.OnProgreso = nullptr;
        dm_.OnEspera = nullptr;
        dm_.OnEmision = nullptr;
    }
    // A copy would leave the callbacks pointing at the first object, and its destructor would cut
    // off the reports of a run still going on.
    ProgresoEnCurso(const ProgresoEnCurso&) = delete;
    ProgresoEnCurso& operator=(const ProgresoEnCurso&) = delete;

private:
    store::TdmFacturaElectronicaAR& dm_;
    TfrmProgress ventana_;
};

}  // namespace

// The dialogs opened by the actions of this window are run through this function, so replacing it
// answers them without a user. The default is modal and gives the dialog's result code.
std::function<int(QDialog&)> TfrmFacturaElectronicaAR::EjecutarDialogo = [](QDialog& dialogo) {
    return dialogo.exec();
};

// Replaceable like EjecutarDialogo; the default shows the text in a modal box that belongs to
// `ventana`.
std::function<void(QWidget*, const QString&)> TfrmFacturaElectronicaAR::MostrarMensaje = [](QWidget* ventana,
                                                                                            const QString& texto) {
    QMessageBox caja(QMessageBox::NoIcon, framework::TAplicacion::Titulo(), texto, QMessageBox::Ok, ventana);
    caja.exec();
};

TfrmFacturaElectronicaAR::TfrmFacturaElectronicaAR(QWidget* parent)
    : TfrmFacturaElectronicaAR(store::TdmFacturaElectronicaAR::Instancia(), parent)
{}

// Takes the data module by reference, so the window works on another one than the shared instance
// when it is given one. It must outlive the window, whose destructor still uses it.
TfrmFacturaElectronicaAR::TfrmFacturaElectronicaAR(store::TdmFacturaElectronicaAR& dm, QWidget* parent)
    : TfrmAncestroConsultas(parent), dm_(dm), ui_(std::make_unique<Ui::frmFacturaElectronicaAR>())
{
    setObjectName(QStringLiteral("frmFacturaElectronicaAR"));
    auto* central = new QWidget(this);
    ui_->setupUi(central);
    // The ancestor may already hold a central widget (BtnAuxiliar lives there): keep it.
    if (QWidget* anterior = centralWidget()) {
        // It moves into the new central widget before setCentralWidget runs, because QMainWindow
        // deletes the central widget it replaces. The empty geometry keeps it out of sight without
        // hiding it: actLstExecute gives the focus to BtnAuxiliar, and a hidden control cannot
        // take it.
        anterior->setParent(central);
        anterior->setGeometry(0, 0, 0, 0);
    }
    setCentralWidget(central);
    CrearAcciones();
    ConfigurarGrillas();
    connect(ui_->pcFE, &QTabWidget::currentChanged, this, [this] { ElegirContextoAyuda(); });
    // A number that does not fit its mask keeps the focus, and so stops the next action.
    framework::RetenerFoco(ui_->cxmeCompDesde);
    framework::RetenerFoco(ui_->cxmeCompHasta);
}

TfrmFacturaElectronicaAR::~TfrmFacturaElectronicaAR()
{
    // The window never outlives its data module's reports.
    dm_.OnProgreso = nullptr;
    dm_.OnEmision = nullptr;
    // Settings that cannot be written keep the widths of the last time.
    try {
        GrabarConfiguracion();
    } catch (const std::exception&) {
    }
}

void TfrmFacturaElectronicaAR::CrearAcciones()
{
    framework::TActionList* lista = actLst();
    // Registers one action: keeps the pointer in the member, and binds its execute and update
    // handlers as methods of this window. With nullptr for the update, nothing is bound that would
    // enable or disable the action.
    auto agregar = [&](QAction*& accion, const char* nombre, const QString& caption, const QString& hint,
                       void (TfrmFacturaElectronicaAR::*ejecutar)(), void (TfrmFacturaElectronicaAR::*actualizar)()) {
        accion = lista->Agregar(QLatin1String(nombre), caption, hint);
        lista->setEjecutar(accion, [this, ejecutar] { (this->*ejecutar)(); });
        if (actualizar)
            lista->setActualizar(accion, [this, actualizar] { (this->*actualizar)(); });
    };
    agregar(ActObtenerCAE, "ActObtenerCAE", QStringLiteral("Obtener C.A.E."), {},
            &TfrmFacturaElectronicaAR::ActObtenerCAEExecute, &TfrmFacturaElectronicaAR::ActObtenerCAEUpdate);
    agregar(actEstadoAfip, "actEstadoAfip", QStringLiteral("Estado de los servidores A.F.I.P."), {},
            &TfrmFacturaElectronicaAR::actEstadoAfipExecute, nullptr);
    agregar(actParametros, "actParametros", QStringLiteral("Parámetros"), QStringLiteral("Configuración de parámetros"),
            &TfrmFacturaElectronicaAR::actParametrosExecute, nullptr);
    agregar(actObtenerUltNumComp, "actObtenerUltNumComp", QStringLiteral("Ultimos números autorizados"),
            QStringLiteral("Obtener último número de comprobante"),
            &TfrmFacturaElectronicaAR::actObtenerUltNumCompExecute, nullptr);
    agregar(actObtenerProcesados, "actObtenerProcesados", QStringLiteral("&Obtener comprobantes"), {},
            &TfrmFacturaElectronicaAR::actObtenerProcesadosExecute,
            &TfrmFacturaElectronicaAR::actObtenerProcesadosUpdate);
    agregar(actSeleccionar, "actSeleccionar", QStringLiteral("Seleccionar todos"), {},
            &TfrmFacturaElectronicaAR::actSeleccionarExecute, &TfrmFacturaElectronicaAR::actSeleccionarUpdate);
    agregar(actSalir, "actSalir", QStringLiteral("&Salir"), QStringLiteral("Salir del proceso"),
            &TfrmFacturaElectronicaAR::actSalirExecute, &TfrmFacturaElectronicaAR::actSalirUpdate);
    agregar(actImprimirCompProcesados, "actImprimirCompProcesados", QStringLiteral("Enviar a"), {},
            &TfrmFacturaElectronicaAR::actImprimirCompProcesadosExecute,
            &TfrmFacturaElectronicaAR::actImprimirCompProcesadosUpdate);
    agregar(actProbarCorreo, "actProbarCorreo", QStringLiteral("Probar correo"),
            QStringLiteral("Enviar un mensaje de prueba a la dirección de correo de la empresa"),
            &TfrmFacturaElectronicaAR::actProbarCorreoExecute, nullptr);
    // The check box below the authorized grid shows this state; the execute inverts it.
    actSeleccionar->setCheckable(true);

    // The refresh action comes from the ancestor and may not exist; the button is then hidden, as
    // it would have nothing to run.
    if (actActualizar)
        EnlazarBoton(ui_->cxBActualizar, actActualizar);
    else
        ui_->cxBActualizar->hide();
    EnlazarBoton(ui_->cxBObtenerProcesados, actObtenerProcesados);
    EnlazarBoton(ui_->cxBEnviarA, actImprimirCompProcesados);

    // The check box runs the action itself: a checkable action that is triggered would be
    // inverted twice.
    QCheckBox* todos = ui_->cxcbSeleccionar;
    auto copiar = [this, todos] {
        // The box is being set from the action here, so its own signals are held back while that
        // happens.
        const QSignalBlocker bloqueo(todos);
        todos->setText(actSeleccionar->text());
        todos->setEnabled(actSeleccionar->isEnabled());
        todos->setChecked(actSeleccionar->isChecked());
    };
    copiar();
    connect(actSeleccionar, &QAction::changed, todos, copiar);
    connect(actSeleccionar, &QAction::toggled, todos, copiar);
    // The click has already inverted the box by the time this runs. actLstExecute may refuse the
    // action, and the copy afterwards then puts the box back to the action's state.
    connect(todos, &QCheckBox::clicked, this, [this, copiar] {
        actLst()->Ejecutar(actSeleccionar);
        copiar();
    });
}

void TfrmFacturaElectronicaAR::ConfigurarGrillas()
{
    store::ModeloPendientes& pendientes = dm_.ADOQPendientes();
    // Groups by book number and orders by voucher number within each group. The title function is
    // called with the group's value and looks up the book's description.
    agrupado_ = new ModeloAgrupado(
        &pendientes, pendientes.indice(QStringLiteral("talonario")), pendientes.indice(QStringLiteral("N_Comp")),
        [this](const QVariant& talonario) { return TituloTalonario(talonario); }, this);
    QTreeView* arbol = ui_->cxGPendientes;
    arbol->setModel(agrupado_);
    arbol->header()->setSectionsMovable(false);
    arbol->header()->setStretchLastSection(false);
    arbol->header()->setSortIndicatorShown(false);
    OrdenarColumnas(arbol->header(), pendientes, kColumnasPendientes,
                    [arbol](int c, bool oculta) { arbol->setColumnHidden(c, oculta); });
    const int consulta = pendientes.indice(QStringLiteral("calc_consulta"));
    // The delegate applies to this column alone and belongs to the tree, which destroys it.
    arbol->setItemDelegateForColumn(consulta, new DelegadoEnlace(arbol));
    connect(arbol, &QTreeView::clicked, this, &TfrmFacturaElectronicaAR::AlHacerClicPendiente);
    // Every book starts expanded, also one whose first voucher comes in a later part of the list.
    connect(agrupado_, &QAbstractItemModel::modelReset, arbol, &QTreeView::expandAll);
    connect(agrupado_, &QAbstractItemModel::rowsInserted, arbol,
            [this, arbol](const QModelIndex& padre, int desde, int hasta) {
                // Without a valid parent the new rows are groups: inserting 2 to 3 expands groups
                // 2 and 3. Vouchers added to a group that already exists leave it open or closed
                // as the user has it.
                if (!padre.isValid())
                    for (int g = desde; g <= hasta; ++g)
                        arbol->expand(agrupado_->index(g, 0));
            });

    store::ModeloProcesados& procesados = dm_.dxMDProcesados();
    QTableView* tabla = ui_->cxGrid1;
    tabla->setModel(&procesados);
    tabla->horizontalHeader()->setSectionsMovable(false);
    // The height of a line of text plus 6 pixels, so that the rows follow the font in use.
    tabla->verticalHeader()->setDefaultSectionSize(tabla->fontMetrics().height() + 6);
    // Only the selection column edits, with a click on its check.
    tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OrdenarColumnas(tabla->horizontalHeader(), procesados, kColumnasProcesados,
                    [tabla](int c, bool oculta) { tabla->setColumnHidden(c, oculta); });

    for (QAbstractItemModel* modelo :
         {static_cast<QAbstractItemModel*>(&pendientes), static_cast<QAbstractItemModel*>(&procesados)}) {
        // The totals are not adjusted by differences: each of these signals makes
        // ActualizarTotales add everything up again, so no change has to be tracked on its own.
        connect(modelo, &QAbstractItemModel::modelReset, this, &TfrmFacturaElectronicaAR::ActualizarTotales);
        connect(modelo, &QAbstractItemModel::layoutChanged, this, &TfrmFacturaElectronicaAR::ActualizarTotales);
        connect(modelo, &QAbstractItemModel::rowsInserted, this, &TfrmFacturaElectronicaAR::ActualizarTotales);
        connect(modelo, &QAbstractItemModel::rowsRemoved, this, &TfrmFacturaElectronicaAR::ActualizarTotales);
        connect(modelo, &QAbstractItemModel::dataChanged, this, &TfrmFacturaElectronicaAR::ActualizarTotales);
    }
    // While the list is being read ActualizarTotales shows a notice in place of sums, so the end
    // of the load needs a signal of its own to put the figures there.
    connect(&pendientes, &infra::ModeloDatos::cargaTerminada, this, &TfrmFacturaElectronicaAR::ActualizarTotales);

    ui_->dbcbCliente->setListSource(&dm_.ADODSLookupcliente(), QStringLiteral("cod_client"),
                                    QStringLiteral("cod_client;razon_soci"));
    ui_->dbcbCliente->setDropDownWidth(300);
    ui_->dbcbVendedor->setListSource(&dm_.ADODSLookupVendedor(), QStringLiteral("cod_vended"),
                                     QStringLiteral("cod_vended;nombre_ven"));
    ui_->dbcbVendedor->setDropDownWidth(220);
    ui_->dbcbTalonario->setListSource(&dm_.ADODSLookupTalonario(), QStringLiteral("talonario"),
                                      QStringLiteral("talonario;descrip;sucursal"));
    ui_->dbcbTalonario->setDropDownWidth(300);
    ui_->dbcbTipoComp->setListSource(&dm_.ADODSLookupTipoComp(), QStringLiteral("ident_comp"),
                                     QStringLiteral("ident_comp;descripcio"));
    ui_->dbcbTipoComp->setDropDownWidth(150);
    // Comes after OrdenarColumnas for both grids, because it skips the columns that are hidden at
    // this point.
    ConfigurarAnchos();
    ActualizarTotales();
}

void TfrmFacturaElectronicaAR::ConfigurarAnchos()
{
    // Voucher numbers, dates and amounts as wide as their format; texts as their values.
    const auto preparar = [](QAbstractItemView& vista, QHeaderView& cabecera, infra::ModeloDatos& modelo) {
        auto* anchos = new AnchosColumnas(vista, cabecera, modelo);
        const QFontMetrics metricas = vista.fontMetrics();
        for (int c = 0; c < modelo.columnCount(); ++c) {
            // Hidden columns get no minimum width; they never show in these grids, whose
            // arrangement is fixed.
            if (cabecera.isSectionHidden(c))
                continue;
            const infra::CampoDatos& campo = modelo.columnas()[c].campo;
            // No title is cut: a column is at least as wide as its caption.
            const int titulo =
                cabecera.fontMetrics().horizontalAdvance(modelo.headerData(c, Qt::Horizontal).toString()) +
                cabecera.fontMetrics().averageCharWidth();
            // The voucher number is tested first because it has its own measure; then comes any
            // field whose format gives a width other than 0. The larger of that width and the
            // caption wins: a caption of 70 pixels over a format of 95 gives 95.
            if (campo.nombre.compare(QLatin1String("N_Comp"), Qt::CaseInsensitive) == 0)
                anchos->setMinimo(c, std::max(titulo, AnchoNumeroComprobante(metricas)));
            else if (const int ancho = AnchoFormato(campo, metricas))
                anchos->setMinimo(c, std::max(titulo, ancho));
            else {
                // Fields without a format width start from the caption alone, and the text ones
                // among them also follow their values.
                anchos->setMinimo(c, titulo);
                if (campo.tipo == infra::CampoDatos::Tipo::Texto)
                    anchos->setAlContenido(c);
            }
        }
        return anchos;
    };
    anchosPendientes_ = preparar(*ui_->cxGPendientes, *ui_->cxGPendientes->header(), dm_.ADOQPendientes());
    anchosProcesados_ = preparar(*ui_->cxGrid1, *ui_->cxGrid1->horizontalHeader(), dm_.dxMDProcesados());
}

QString TfrmFacturaElectronicaAR::TituloTalonario(const QVariant& talonario)
{
    // Book 3 gives "Talonario: 3 - " and its description when the lookup table has it, and just
    // "Talonario: 3" when it does not. The table is searched from the start on each call.
    const QString titulo = QStringLiteral("Talonario: ") + talonario.toString();
    const infra::ModeloDatos& libros = dm_.ADODSLookupTalonario();
    for (int i = 0; i < libros.filas(); ++i)
        if (libros.valor(i, QStringLiteral("Talonario")) == talonario)
            return titulo + QStringLiteral(" - ") + libros.valor(i, QStringLiteral("Descrip")).toString().trimmed();
    return titulo;
}

void TfrmFacturaElectronicaAR::LeerDeRegistro(platform::SettingsStore& registro, const QString& clave)
{
    anchosPendientes_->Restaurar(registro.readString(platform::Raiz::Usuario, clave, kAnchosPendientes));
    anchosProcesados_->Restaurar(registro.readString(platform::Raiz::Usuario, clave, kAnchosProcesados));
    const QString geometria = registro.readString(platform::Raiz::Usuario, clave, kGeometria);
    // With no stored value the window keeps the size it already has, which FormShow sets to 800 by
    // 600.
    if (!geometria.isEmpty())
        restoreGeometry(QByteArray::fromBase64(geometria.toLatin1()));
}

void TfrmFacturaElectronicaAR::GrabarEnRegistro(platform::SettingsStore& registro, const QString& clave)
{
    registro.writeString(platform::Raiz::Usuario, clave, kAnchosPendientes, anchosPendientes_->Guardar());
    registro.writeString(platform::Raiz::Usuario, clave, kAnchosProcesados, anchosProcesados_->Guardar());
    // saveGeometry gives binary data; Base64 turns it into plain text that readString can give
    // back whole, and LeerDeRegistro decodes it.
    registro.writeString(platform::Raiz::Usuario, clave, kGeometria, QString::fromLatin1(saveGeometry().toBase64()));
}

void TfrmFacturaElectronicaAR::FormCreate()
{
    TfrmAncestroConsultas::FormCreate();
    setWindowTitle(kTitulo);
    // Tab leaves a grid for the next control; Ctrl+Tab and Ctrl+PgDn go through the tabs.
    ui_->cxGPendientes->setTabKeyNavigation(false);
    ui_->cxGrid1->setTabKeyNavigation(false);
    const auto pasarPestana = [this](int paso) {
        // Adding `n` before the remainder keeps it from going negative, as % in C++ keeps the sign
        // of the dividend. With two tabs, going back from 0 gives (0 - 1 + 2) % 2 = 1, the last
        // one.
        const int n = ui_->pcFE->count();
        ui_->pcFE->setCurrentIndex((ui_->pcFE->currentIndex() + paso + n) % n);
    };
    for (const QKeySequence& tecla : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        connect(new QShortcut(tecla, this), &QShortcut::activated, this, [pasarPestana] { pasarPestana(1); });
    // Qt usually reports Shift+Tab as Key_Backtab, so both forms of the combination are
    // registered.
    for (const QKeySequence& tecla :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        connect(new QShortcut(tecla, this), &QShortcut::activated, this, [pasarPestana] { pasarPestana(-1); });
    // Dates shown and typed as the session fixes them.
    const QString formato = session::TInicializacion::FormatoFechaCorta();
    ui_->cxdeEmisDesde->setDisplayFormat(formato);
    ui_->cxdeEmisHasta->setDisplayFormat(formato);
}

void TfrmFacturaElectronicaAR::FormShow()
{
    TfrmAncestroConsultas::FormShow();
    // A window can be shown many times; the session, the list and the default filter are set up
    // the first time alone, so that showing it again does not discard the user's work.
    if (mostrada_)
        return;
    mostrada_ = true;
    auto& sesion = session::Sesion();

    dm_.IniciarSesion(sesion);
    // Known before the list loads, so that its totals are summed once, already in them.
    mascaraImportes_ = sesion.Formatos().Importes();
    mascaraUnidades_ = sesion.Formatos().Unidades();
    // A long list is painted with its first rows and read to its end while the window is
    // already in use; whatever needs all its rows reads them first (see AbrirPendientesPorPartes).
    TfrmAncestroConsultas::actActualizarExecute();
    // The ancestor's refresh is called above by its qualified name because the override of this
    // class would read the whole list at once with AbrirPendientes.
    dm_.AbrirPendientesPorPartes(kFilasPorPaso);
    ui_->cxGPendientes->expandAll();
    // Starts the chain that reads the rest; it does nothing when the first part was already the
    // whole list.
    SeguirPendientes(kFilasPorPaso);
    // 800 by 600 the first time; then where and as large as the user left it.
    resize(800, 600);
    LeerConfiguracion();

    ui_->dxStatusBarBottomPanel1->setText(sesion.Logueo().NombreEmpresa());
    ui_->dxStatusBarBottomPanel2->setText(sesion.Logueo().NombreUsuario());
    // Seen at every start while it lasts, not only in the log and the server status.
    const QString aviso = dm_.AvisoCertificado();
    ui_->lblAvisoCertificado->setText(aviso);
    ui_->lblAvisoCertificado->setToolTip(aviso);
    ui_->lblAvisoCertificado->setVisible(!aviso.isEmpty());
    ui_->pcFE->setCurrentWidget(ui_->cxTSPendientes);
    EnlazarBoton(ui_->cxBObtenerCAE, ActObtenerCAE);
    UbicarEnBarras();
    // These ancestor actions are hidden rather than removed, and each may be null.
    for (QAction* accion : {actPrior, actFirst, actNext, actLast, actImprimir})
        if (accion)
            accion->setVisible(false);
    // The filter starts with vouchers issued today: both ends of the range are the current date.
    const QDate hoy = QDate::currentDate();
    ui_->gbFechaEmision->setChecked(true);
    ui_->cxdeEmisDesde->setDate(hoy);
    ui_->cxdeEmisHasta->setDate(hoy);
    ui_->cxcbPendImp->setChecked(false);
    ui_->cxcbPendMail->setChecked(false);

    // The guide is installed beside the program; each tab has its page.
    framework::TAplicacion::setArchivoAyuda(ArchivoGuia());
    // Called directly because selecting a tab that is already current does not emit
    // currentChanged.
    ElegirContextoAyuda();

    // After the window has been painted.
    QTimer::singleShot(0, this, [this] { AutorizarDesdeLineaComandos(); });
}

void TfrmFacturaElectronicaAR::ElegirContextoAyuda()
{
    // Every tab other than the authorized one gets the page of the pending vouchers.
    setContextoAyuda(ui_->pcFE->currentWidget() == ui_->cxTSprocesadas ? kAyudaAutorizados : kAyudaPendientes);
}

void TfrmFacturaElectronicaAR::PrepararConfigTeclas(QWidget* dialogo)
{
    TfrmAncestroConsultas::PrepararConfigTeclas(dialogo);
    framework::AsignarContextoAyuda(dialogo, kAyudaTeclas);
}

void TfrmFacturaElectronicaAR::UbicarEnBarras()
{
    // "&Archivo" first in the main menu, with "&Salir".
    if (!Archivo1) {
        // The menu is created just once, which the null test ensures; the bar entries further down
        // have no such test and rely on FormShow calling this method a single time.
        Archivo1 = new QMenu(QStringLiteral("&Archivo"), this);
        Archivo1->setObjectName(QStringLiteral("Archivo1"));
        Archivo1->addAction(actSalir);
        const QList<QAction*> menus = menuBar()->actions();
        // insertMenu puts the menu before the given action; with nullptr, on an empty bar, it adds
        // it at the end.
        menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.first(), Archivo1);
    }
    if (dxBarConfig) {
        dxBarConfig->addSeparator();
        dxBarConfig->addAction(actParametros);
        dxBarConfig->addAction(actObtenerUltNumComp);
        dxBarConfig->addAction(actEstadoAfip);
        dxBarConfig->addAction(actProbarCorreo);
    }
    if (Ver1)
        Ver1->menuAction()->setVisible(false);
    if (dxBarSubItemPerfil)
        dxBarSubItemPerfil->menuAction()->setVisible(false);
    if (ActPerfil)
        ActPerfil->setVisible(false);
    if (ActConfigConsulta)
        ActConfigConsulta->setVisible(false);
    if (Utiles) {
        // The refresh button is never shown: "Actualizar" stays on the pending tab and F5.
        if (actActualizar)
            Utiles->removeAction(actActualizar);
        // The new buttons go before the profile button if the toolbar has it, otherwise before
        // help. If neither is there, `antes` stays null and insertAction adds them at the end.
        // Inserting all three before the same action keeps their order.
        QAction* antes = nullptr;
        const QList<QAction*> botones = Utiles->actions();
        for (QAction* candidato : {ActPerfil, actAyuda})
            if (!antes && candidato && botones.contains(candidato))
                antes = candidato;
        for (QAction* accion : {actParametros, actObtenerUltNumComp, actEstadoAfip})
            Utiles->insertAction(antes, accion);
    }
}

void TfrmFacturaElectronicaAR::SeguirPendientes(int filas)
{
    // Ends the chain: once the list is whole, no further part is scheduled.
    if (!dm_.ADOQPendientes().cargando())
        return;
    // One part per turn of the event loop: the window paints and answers in between.
    QTimer::singleShot(0, this, [this, filas] {
        // Caught here because Qt does not expect exceptions to leave a function called by the
        // event loop. After an error no further part is scheduled.
        try {
            QElapsedTimer reloj;
            reloj.start();
            // A false result means there is nothing left to read, so the chain stops without
            // another turn.
            if (!dm_.SeguirPendientes(filas))
                return;
            // Parts of about kMsPorPaso: the window stays responsive, and the grouping and
            // painting that follow each part are not paid more often than needed.
            const double escala = double(kMsPorPaso) / double(std::max<qint64>(1, reloj.elapsed()));
            // Scales the size by how long the part took: 2000 rows in 40 ms give 2000 * 2.5 =
            // 5000, while 2000 rows in 400 ms would give 500 and are raised to the minimum of
            // 2000. The top is 100000. The floor of 1 ms avoids a division by zero and limits the
            // scale to 100, so the product is at most 10000000 and fits in an int.
            SeguirPendientes(std::clamp(int(filas * escala), kFilasPorPaso, 50 * kFilasPorPaso));
        } catch (const std::exception& error) {
            framework::TAplicacion::MostrarExcepcion(error);
        }
    });
}

void TfrmFacturaElectronicaAR::actActualizarExecute()
{
    TfrmAncestroConsultas::actActualizarExecute();
    // An explicit refresh reads the list in one call, unlike the first load in FormShow.
    dm_.AbrirPendientes();
    ui_->cxGPendientes->expandAll();
}

void TfrmFacturaElectronicaAR::ActObtenerCAEExecute()
{
    TfrmDestinosImp destinos(dm_, this);
    // The dialog's grid shows this same table, so loading the books after building the dialog
    // still fills it. It has to be done before the dialog runs, or the user would choose over the
    // books of an earlier use.
    dm_.CargarTalonario(false);
    if (EjecutarDialogo(destinos) != QDialog::Accepted)
        return;
    {
        // The inner block closes the progress window and removes its callbacks before the summary
        // opens. If the run throws, the window closes as well, the summary is skipped and the
        // exception goes on to the caller.
        ProgresoEnCurso progreso(dm_, this);
        int rechazados = 0;
        // The data module reloads the pending list afterwards, also after an error.
        dm_.ObtenerCAE(destinos.EmitirComprobantes(), rechazados, destinos.Destinos());
    }
    MostrarResumen();
}

void TfrmFacturaElectronicaAR::MostrarResumen()
{
    TfrmResumen resumen(dm_.UltimoResumen(), this);
    EjecutarDialogo(resumen);
}

// There must be something to authorize; the list also holds the rejected vouchers, which can be
// tried again.
void TfrmFacturaElectronicaAR::ActObtenerCAEUpdate() { ActObtenerCAE->setEnabled(!dm_.ADOQPendientes().vacio()); }

void TfrmFacturaElectronicaAR::actEstadoAfipExecute()
{
    QString texto;
    dm_.EstadoServidorAfip(texto);
    MostrarMensaje(this, texto);
}

void TfrmFacturaElectronicaAR::cxGPendientesDBTableView1calc_consultaPropertiesStartClick()
{
    // The tree's current cell is translated to a row of the table, since Consulta takes table
    // rows. A group row gives -1 and has nothing to show.
    const int fila = agrupado_->filaOrigen(ui_->cxGPendientes->currentIndex());
    if (fila < 0)
        return;
    TfrmLogAfip log(this);
    log.setTexto(dm_.ADOQPendientes().Consulta(fila));
    EjecutarDialogo(log);
}

void TfrmFacturaElectronicaAR::AlHacerClicPendiente(const QModelIndex& indice)
{
    // The column number of the tree is compared with the field's index in the table, as the
    // grouped model keeps the table's columns. Clicks elsewhere and on group rows do nothing here.
    if (indice.column() != dm_.ADOQPendientes().indice(QStringLiteral("calc_consulta")) || agrupado_->esGrupo(indice))
        return;
    // The handler below takes its voucher from the current cell, not from a parameter, so the
    // clicked cell must be made current first.
    ui_->cxGPendientes->setCurrentIndex(indice);
    // The call comes straight from a signal and not through the action list, so errors are shown
    // here.
    try {
        cxGPendientesDBTableView1calc_consultaPropertiesStartClick();
    } catch (const std::exception& error) {
        framework::TAplicacion::MostrarExcepcion(error);
    }
}

void TfrmFacturaElectronicaAR::actParametrosExecute()
{
    TfrmConfigureAppFE parametros(this);
    // Needed before the dialog saves: relative certificate and key paths are looked for under this
    // folder.
    parametros.setDirectorioTrabajo(dm_.DirectorioSalida());
    EjecutarDialogo(parametros);
}

void TfrmFacturaElectronicaAR::actObtenerUltNumCompExecute()
{
    TfrmUltNumComp ultimos(dm_, this);
    EjecutarDialogo(ultimos);
}

void TfrmFacturaElectronicaAR::actObtenerProcesadosUpdate() { actObtenerProcesados->setEnabled(true); }

void TfrmFacturaElectronicaAR::actObtenerProcesadosExecute()
{
    store::FiltroProcesadas filtro;
    // No choice in a combo box becomes an empty text, whether its value is invalid or null.
    const auto clave = [](const framework::TDBLookupComboBoxBr* combo) {
        const QVariant valor = combo->KeyValue();
        return valor.isValid() && !valor.isNull() ? valor.toString() : QString();
    };
    filtro.cliente = clave(ui_->dbcbCliente);
    filtro.vendedor = clave(ui_->dbcbVendedor);
    // With no book chosen the empty text converts to 0.
    filtro.talonario = clave(ui_->dbcbTalonario).toInt();
    filtro.tipo = clave(ui_->dbcbTipoComp);
    // Takes the mask's hyphen and outer blanks away: "0001-00000012" becomes "000100000012", and a
    // mask nobody filled in becomes an empty text.
    filtro.desde = ui_->cxmeCompDesde->text().remove(u'-').trimmed();
    filtro.hasta = ui_->cxmeCompHasta->text().remove(u'-').trimmed();
    // The dates' group unchecked: any date.
    if (ui_->gbFechaEmision->isChecked()) {
        filtro.fechaDesde = ui_->cxdeEmisDesde->date();
        filtro.fechaHasta = ui_->cxdeEmisHasta->date();
    }
    // With the group unchecked both dates stay null, which compare as equal, so this test lets
    // them through.
    if (filtro.fechaDesde > filtro.fechaHasta) {
        ui_->cxdeEmisDesde->setFocus();
        throw infra::Exception(QStringLiteral("La fecha de imisión desde no puede ser superior a la fecha hasta"));
    }
    // These are texts, so the comparison goes character by character; it agrees with the order of
    // the numbers as long as both have the same count of digits.
    if (filtro.desde > filtro.hasta) {
        // The focus is moved before throwing, so that the user is on the field to correct once the
        // message closes.
        ui_->cxmeCompDesde->setFocus();
        throw infra::Exception(
            QStringLiteral("El número de comprobante desde es mayor al numero de comprobante hasta"));
    }
    filtro.soloSinImprimir = ui_->cxcbPendImp->isChecked();
    filtro.soloSinCorreo = ui_->cxcbPendMail->isChecked();
    dm_.ObtenerProcesadas(filtro);
}

void TfrmFacturaElectronicaAR::actSeleccionarExecute()
{
    // The state is inverted first and the new one is applied to every row: from unchecked, the
    // action becomes checked and the vouchers are selected. This relies on being run through
    // Ejecutar, as trigger() would invert a checkable action once more.
    actSeleccionar->setChecked(!actSeleccionar->isChecked());
    dm_.SeleccionarTodos(actSeleccionar->isChecked());
}

void TfrmFacturaElectronicaAR::actSeleccionarUpdate() { actSeleccionar->setEnabled(!dm_.dxMDProcesados().vacio()); }

void TfrmFacturaElectronicaAR::actSalirExecute() { close(); }

void TfrmFacturaElectronicaAR::actSalirUpdate() { actSalir->setEnabled(true); }

void TfrmFacturaElectronicaAR::actImprimirCompProcesadosUpdate()
{
    actImprimirCompProcesados->setEnabled(!dm_.dxMDProcesados().vacio());
}

void TfrmFacturaElectronicaAR::actImprimirCompProcesadosExecute()
{
    // Tested here as well as in the update handler, which only asks for a list with rows and not
    // for one with rows selected.
    if (!dm_.HaySeleccionados())
        throw infra::Exception(QStringLiteral("Debe seleccionar al menos un comprobante."));
    TfrmDestinosImp destinos(dm_, this);
    // PrepararReenvio loads the books of the selected vouchers itself, which is why
    // CargarTalonario is not called here as it is for a CAE run.
    destinos.PrepararReenvio();
    if (EjecutarDialogo(destinos) != QDialog::Accepted)
        return;
    {
        // `false` leaves out the cancel button and the count of rejections, as nothing is being
        // authorized.
        ProgresoEnCurso progreso(dm_, this, false);
        dm_.EmitirSeleccionados(destinos.Destinos());
    }
    MostrarResumen();
}

void TfrmFacturaElectronicaAR::actProbarCorreoExecute()
{
    QString texto;
    {
        // The server may take its time-out to answer.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor also when the test throws. The block ends before the
        // message, so that the box does not open under a wait cursor.
        const auto restaurar = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        dm_.ProbarCorreo(texto);
    }
    MostrarMensaje(this, texto);
}

void TfrmFacturaElectronicaAR::AutorizarDesdeLineaComandos()
{
    const session::PedidoAutorizacion pedido = session::LineaComandos::DelProceso().pedido;
    if (!pedido.Pedido())
        return;
    // The suite's shell waits for this process: it ends whatever happens.
    const auto cerrar = qScopeGuard([this] { close(); });
    // The exit status starts as failure, so an exception leaves 2 without further work. A busy
    // station has its own value, and a run that finishes gives 0 when everything was authorized
    // and 1 otherwise. The guard above is declared after the early return, so a start without a
    // request leaves the window open.
    estadoSalida_ = 2;
    QString mensaje;
    try {
        // A single voucher is requested without a progress window; a range shows one, and can be
        // cancelled from it.
        if (!pedido.Rango()) {
            dm_.ObtenerCAEComprobante(pedido.tipo, pedido.desde, mensaje);
        } else {
            ProgresoEnCurso progreso(dm_, this);
            dm_.ObtenerCAERango(pedido.tipo, pedido.desde, pedido.hasta, mensaje);
        }
    } catch (const std::exception& error) {
        // The pointer form of dynamic_cast gives null for any other kind of error, and the status
        // stays at 2.
        if (dynamic_cast<const store::EEstacionOcupada*>(&error))
            estadoSalida_ = store::EEstacionOcupada::kEstadoSalida;
        framework::TAplicacion::MostrarExcepcion(error);
        return;
    }
    estadoSalida_ = dm_.UltimoResultado().TodosAutorizados() ? 0 : 1;
    // The message is modal by default, so the guard closes the window after the user has read it.
    if (!mensaje.isEmpty())
        MostrarMensaje(this, mensaje);
}

void TfrmFacturaElectronicaAR::ActualizarTotales()
{
    // The masks are empty until FormShow reads them from the session, and the constructor already
    // asks for totals; two decimals serve until then.
    const QString importes = mascaraImportes_.isEmpty() ? QStringLiteral("0.00") : mascaraImportes_;
    const auto mostrar = [](const infra::ModeloDatos& modelo, const QString& campo, const QString& mascara) {
        return infra::FormatearNumero(Suma(modelo, campo), mascara.isEmpty() ? QStringLiteral("0.00") : mascara);
    };
    infra::Importe autorizados;
    // Each voucher is converted to pesos before it is added, because the list can mix currencies
    // and adding the raw amounts would mean nothing.
    for (int i = 0; i < dm_.dxMDProcesados().filas(); ++i)
        autorizados += store::ImporteEnPesos(dm_.dxMDProcesados(), i);
    const store::ModeloPendientes& p = dm_.ADOQPendientes();
    if (p.cargando()) {
        // Summed once, when the list is whole: a part would pass for the total.
        ui_->lblTotalImportePendientes->setText(QStringLiteral("Pendientes: leyendo los comprobantes..."));
        ui_->lblTotalUnidadesPendientes->clear();
    } else {
        // In pesos, each voucher at its own rate; the ones waiting apart from the ones that failed.
        infra::Importe pendientes, conProblemas;
        // The state column's text decides the sum: exactly "Pendiente" goes to the first, anything
        // else to the second. The conditional picks the variable itself, so each voucher is added
        // to one of the two. A pending voucher of 100 and a failed one of 50 read as $ 100 and $
        // 50. If the table's wording changes, this comparison has to change with it.
        for (int i = 0; i < p.filas(); ++i)
            (p.valor(i, QStringLiteral("calc_estado")).toString() == u"Pendiente" ? pendientes : conProblemas) +=
                store::ImporteEnPesos(p, i);
        ui_->lblTotalImportePendientes->setText(
            QStringLiteral("Pendientes: $ %1   Rechazados o no enviados: $ %2")
                .arg(infra::FormatearNumero(pendientes, importes), infra::FormatearNumero(conProblemas, importes)));
        // Units are added over the whole list, without separating the failed vouchers as the
        // amounts do.
        ui_->lblTotalUnidadesPendientes->setText(mostrar(p, QStringLiteral("unidades"), mascaraUnidades_));
    }
    ui_->lblTotalImportePendientes->setToolTip(
        QStringLiteral("Importes en pesos: los comprobantes en moneda extranjera, a su cotización."));
    ui_->lblTotalImporteProcesados->setText(
        QStringLiteral("Total en pesos: $ %1").arg(infra::FormatearNumero(autorizados, importes)));
    ui_->lblTotalImporteProcesados->setToolTip(ui_->lblTotalImportePendientes->toolTip());
    ui_->lblTotalUnidadesProcesados->setText(
        mostrar(dm_.dxMDProcesados(), QStringLiteral("unidades"), mascaraUnidades_));
}

// These four give the text on the labels, with its format and captions, and not a figure
// calculated again.
QString TfrmFacturaElectronicaAR::TotalImportePendientes() const { return ui_->lblTotalImportePendientes->text(); }
QString TfrmFacturaElectronicaAR::TotalUnidadesPendientes() const { return ui_->lblTotalUnidadesPendientes->text(); }
QString TfrmFacturaElectronicaAR::TotalImporteProcesados() const { return ui_->lblTotalImporteProcesados->text(); }
QString TfrmFacturaElectronicaAR::TotalUnidadesProcesados() const { return ui_->lblTotalUnidadesProcesados->text(); }

// Decides whether an action may run: true means it has been dealt with and is not executed, false
// lets it go on. It refuses during a run, and also when the control with the focus does not give
// it up, as a number that does not fit its mask does.
bool TfrmFacturaElectronicaAR::actLstExecute(QAction* accion)
{
    // Nothing may start another run or change the data of the one going on.
    if (dm_.EnProceso())
        return true;
    // The action's timing; the commit below replaces the query ancestor's own.
    TFrmAncestroInicial::actLstExecute(accion);
    // Commit a pending edit by moving the focus away, and run the action only when the
    // control let it go.
    QWidget* activo = focusWidget();
    // Without the auxiliary button there is nowhere to move the focus, so the action runs with no
    // commit.
    if (!BtnAuxiliar)
        return false;
    BtnAuxiliar->setFocus(Qt::OtherFocusReason);
    // If the focus did not reach the button, the edit is still pending and the action must not
    // work on the old value. When nothing had the focus, or the button had it already, there is no
    // edit to wait for.
    if (activo && activo != BtnAuxiliar && focusWidget() != BtnAuxiliar)
        return true;
    // Gives the focus back before the action runs. The search climbs from the control that had it
    // to the first ancestor that accepts focus, and gives up at a disabled control or a window
    // that is not visible.
    for (QWidget* control = activo; control; control = control->parentWidget()) {
        if (!control->isEnabled() || !control->window()->isVisible())
            break;
        if (control->focusPolicy() != Qt::NoFocus) {
            control->setFocus(Qt::OtherFocusReason);
            break;
        }
        // A tab page sits in the QStackedWidget inside its QTabWidget. When the climb reaches a
        // page that takes no focus itself, its tab is brought to the front and the search ends
        // there.
        if (auto* pagina = control->parentWidget() ? qobject_cast<QStackedWidget*>(control->parentWidget()) : nullptr)
            if (auto* paginas = qobject_cast<QTabWidget*>(pagina->parentWidget())) {
                paginas->setCurrentWidget(control);
                break;
            }
    }
    return false;
}

}  // namespace ui
