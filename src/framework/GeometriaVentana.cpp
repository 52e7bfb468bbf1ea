/*
 * Restores a window's saved geometry when it is first shown and writes it back when it is hidden.
 * The work is done by an event filter that is a child of the window, so it is found again by its
 * object name and dies with the window. The geometry travels as base64 text through the settings
 * store.
 */
#include "framework/GeometriaVentana.h"

#include "platform/SettingsStore.h"
#include "session/Inicializacion.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace framework {

namespace {

const QString kGeometria = QStringLiteral("Geometria");

class Recordador : public QObject {
public:
    static constexpr char kNombre[] = "RecordadorGeometria";

    Recordador(QWidget* ventana, const QString& nombre) : QObject(ventana), ventana_(ventana), nombre_(nombre)
    {
        setObjectName(QLatin1String(kNombre));
        ventana->installEventFilter(this);
    }

    void setNombre(const QString& nombre) { nombre_ = nombre; }

    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (objeto != ventana_)
            return false;
        // The key is built anew for each event, so a change of name or session is followed from
        // the next event on.
        auto& registro = platform::SettingsStore::Instancia();
        // The installation's branch when there is a session; the user's own otherwise.
        const QString clave = session::HaySesion()
                                  ? session::Sesion().ClaveBarraHerramientas(nombre_)
                                  : platform::RamaDe(platform::kRamaLlaves, QStringLiteral("Ventanas\\") + nombre_);
        // Only the first show restores; later ones leave the window where the user put it. The
        // flag is set even when nothing was stored, because it also enables saving on hide.
        if (evento->type() == QEvent::Show && !restaurada_) {
            restaurada_ = true;
            const QString texto = registro.keyExists(platform::Raiz::Usuario, clave)
                                      ? registro.readString(platform::Raiz::Usuario, clave, kGeometria)
                                      : QString();
            if (!texto.isEmpty())
                ventana_->restoreGeometry(QByteArray::fromBase64(texto.toLatin1()));
        } else if (evento->type() == QEvent::Hide && restaurada_) {
            // Settings that cannot be written keep the last size.
            try {
                if (registro.createKey(platform::Raiz::Usuario, clave))
                    registro.writeString(platform::Raiz::Usuario, clave, kGeometria,
                                         QString::fromLatin1(ventana_->saveGeometry().toBase64()));
            } catch (const std::exception&) {
            }
        }
        // False lets the window go on to handle the event itself.
        return false;
    }

private:
    QWidget* ventana_;
    // A new name does not move the window; it only decides the key the next hide writes to.
    QString nombre_;
    bool restaurada_ = false;
};

}  // namespace

void RecordarGeometria(QWidget* ventana, const QString& nombre)
{
    if (!ventana)
        return;
    // A window that changes its form (a dialog put to another use) is kept under its last name.
    if (auto* previo = ventana->findChild<QObject*>(QLatin1String(Recordador::kNombre), Qt::FindDirectChildrenOnly))
        static_cast<Recordador*>(previo)->setNombre(nombre);
    else
        new Recordador(ventana, nombre);
}

}  // namespace framework
