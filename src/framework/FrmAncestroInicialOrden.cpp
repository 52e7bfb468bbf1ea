// The search orders of the lookup combo boxes: a popup menu with one item per list field,
// the chosen one remembered per window and user in the settings store.
#include "framework/DBLookupComboBoxBr.h"
#include "framework/FrmAncestroInicial.h"
#include "infra/ModeloDatos.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QMenu>

namespace framework {

namespace {

// Lets the user pick which list field a lookup combo box is sorted and searched by, and remembers
// the choice in the settings store. ConfigurarLookup builds the menu through PrepararMenuOrden and
// CrearItemsOrden, then triggers the remembered item, so a restored order takes the same path as a
// click: AlElegirOrdenMemoria. While the window lives, the choice is held by the check marks in
// the menu, which GrabarOrdenes reads back. Loading and saving both name the value with
// nombreValor, so they must see the same object names.
constexpr auto kHintLimpiar = "Doble click para limpiar";

// The suite's two-list frame; its left panel width is kept with the orders.
bool esMarcoDosListas(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()).toUpper() == u"TGRIDTOGRID";
}

// The frame a control sits on (null when it sits on the window itself).
QWidget* marcoDe(QWidget* control, const QWidget* ventana)
{
    for (QWidget* w = control->parentWidget(); w && w != ventana; w = w->parentWidget())
        if (esMarcoDosListas(w))
            return w;
    return nullptr;
}

// The frame's name goes in front so that combos of one name on different frames keep separate
// values: frame marco1 with combo cboA gives "marco1.cboA".
QString nombreValor(TDBLookupComboBoxBr* combo, const QWidget* ventana)
{
    const QWidget* marco = marcoDe(combo, ventana);
    return marco ? marco->objectName() + u'.' + combo->objectName() : combo->objectName();
}

// Captions are compared and stored without mnemonic marks, so "&Nombre" and "Nombre" count as the
// same order.
QString sinAmpersand(QString texto) { return texto.remove(u'&'); }

}  // namespace

QStringList TFrmAncestroInicial::SepararCampos(const QString& texto)
{
    QStringList campos;
    for (const QString& campo : texto.split(u';')) {
        const QString nombre = campo.trimmed();
        if (!nombre.isEmpty())  // "a;" names one field
            campos << nombre;
    }
    return campos;
}

// An invalid QVariant stands for no selection; AlElegirOrdenMemoria tests isValid() for the same
// reason.
void TFrmAncestroInicial::LimpiarLookup(TDBLookupComboBoxBr* combo) { combo->setKeyValue(QVariant()); }

void TFrmAncestroInicial::PrepararMenuOrden(TDBLookupComboBoxBr* combo)
{
    if (!combo->PopupMenu()) {
        auto* menu = new QMenu(this);
        menu->setSeparatorsCollapsible(true);
        combo->setPopupMenu(menu);
    } else {
        combo->PopupMenu()->addSeparator();
    }
}

void TFrmAncestroInicial::CrearItemsOrden(TDBLookupComboBoxBr* combo, const QStringList& campos)
{
    infra::ModeloDatos* modelo = combo->ListSource();
    QMenu* menu = combo->PopupMenu();
    if (!modelo || !menu)
        return;
    // Items belong to the combo's owner, as the original's menu items do.
    QObject* dueno = combo->window();
    // A font sized in pixels reports -1 here, so its menu gets no separators between the items.
    const bool separar = combo->font().pointSizeF() >= 12;
    for (int i = 0; i < campos.size(); ++i) {
        const QString& campo = campos[i];
        // A field the model lacks still gets an item, captioned with the field name; choosing it
        // later sorts nothing.
        const int columna = modelo->indice(campo);
        QString titulo = campo;
        if (columna >= 0) {
            const infra::Columna& c = modelo->columnas()[size_t(columna)];
            titulo = c.titulo.isEmpty() ? c.campo.nombre : c.titulo;
        }
        auto* item = new QAction(titulo, dueno);
        // The field name travels in the object name, because the caption may be the column title;
        // AlElegirOrdenMemoria finds the field by it.
        item->setObjectName(campo);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { AlElegirOrdenMemoria(item); });
        menu->addAction(item);
        if (i == 0)
            itemsOrden_.append(item);
        if (separar && i + 1 < campos.size())
            menu->addSeparator();
    }
}

void TFrmAncestroInicial::ConfigurarLookup(TDBLookupComboBoxBr* combo)
{
    if (!combo->TieneDobleClick()) {
        connect(combo, &TDBLookupComboBoxBr::dobleClick, this, [this, combo] { LimpiarLookup(combo); });
        if (combo->toolTip().trimmed().isEmpty())
            combo->setToolTip(QString::fromLatin1(kHintLimpiar));
    }
    if (!combo->ListSource() || !combo->ListField().contains(u';'))
        return;
    const QStringList campos = SepararCampos(combo->ListField());
    // A list such as "NOMBRE;" contains the separator but names one field, which leaves nothing to
    // choose.
    if (campos.size() < 2)
        return;
    PrepararMenuOrden(combo);
    CrearItemsOrden(combo, campos);

    const QList<QAction*> items = combo->PopupMenu()->actions();
    const platform::SettingsStore& registro = platform::SettingsStore::Instancia();
    const QString clave = ClaveConfiguracion();
    const QString nombre = nombreValor(combo, this);
    if (!clave.isEmpty() && registro.keyExists(platform::Raiz::Usuario, clave) &&
        registro.valueExists(platform::Raiz::Usuario, clave, nombre)) {
        // The stored text is the caption, not the field name, so after a change of column title it
        // matches no item and none is triggered.
        const QString guardado = registro.readString(platform::Raiz::Usuario, clave, nombre).toUpper();
        for (QAction* item : items)
            if (!item->isSeparator() && sinAmpersand(item->text()).toUpper() == guardado) {
                item->trigger();
                break;
            }
    } else if (!items.isEmpty()) {
        items.first()->trigger();
    }
}

void TFrmAncestroInicial::AlElegirOrdenMemoria(QAction* item)
{
    TDBLookupComboBoxBr* combo = nullptr;
    // The item does not know its combo, so the combo is found by its menu; it has to be a
    // descendant of this window.
    for (TDBLookupComboBoxBr* c : findChildren<TDBLookupComboBoxBr*>())
        if (c->PopupMenu() && c->PopupMenu()->actions().contains(item)) {
            combo = c;
            break;
        }
    if (!combo)
        return;
    // The items form no exclusive group, so the others are unchecked by hand. setChecked() does
    // not emit triggered, so this method is not entered again, and it restores the mark of an item
    // that the click itself had just toggled off.
    for (QAction* otro : combo->PopupMenu()->actions())
        otro->setChecked(false);
    item->setChecked(true);

    const QStringList campos = SepararCampos(combo->ListField());
    // One past the last field marks a miss, for which the sort below is skipped.
    int indice = campos.size();
    for (int i = 0; i < campos.size(); ++i)
        if (campos[i].compare(item->objectName(), Qt::CaseInsensitive) == 0) {
            indice = i;
            break;
        }
    infra::ModeloDatos* modelo = combo->ListSource();
    if (modelo && indice < campos.size() && modelo->indice(campos[indice]) >= 0) {
        // The key is read before the sort and set again after it, so that the selection survives
        // the reordering.
        const QVariant actual = combo->KeyValue();
        modelo->ordenar({campos[indice]});
        if (actual.isValid())
            combo->setKeyValue(actual);
    }
    combo->setListFieldIndex(indice);
}

void TFrmAncestroInicial::GrabarOrdenes()
{
    const QString clave = ClaveConfiguracion();
    if (clave.isEmpty())
        return;
    platform::SettingsStore& registro = platform::SettingsStore::Instancia();
    if (!registro.createKey(platform::Raiz::Usuario, clave))
        return;
    for (TDBLookupComboBoxBr* combo : findChildren<TDBLookupComboBoxBr*>()) {
        if (!combo->PopupMenu())
            continue;
        // Stays empty when no item is checked, and the empty text is then written over the earlier
        // choice.
        QString elegido;
        for (QAction* item : combo->PopupMenu()->actions())
            if (item->isChecked()) {
                elegido = sinAmpersand(item->text());
                break;
            }
        registro.writeString(platform::Raiz::Usuario, clave, nombreValor(combo, this), elegido);
    }
    for (QWidget* marco : findChildren<QWidget*>())
        if (esMarcoDosListas(marco))
            if (auto* panel = marco->findChild<QWidget*>(QStringLiteral("pnlLeft")))
                registro.writeString(platform::Raiz::Usuario, clave, marco->objectName() + QStringLiteral("pnlLeft"),
                                     QString::number(panel->width()));
}

}  // namespace framework
