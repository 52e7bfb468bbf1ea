#pragma once

#include "infra/CB4DataBaseBR.h"
#include "infra/Formatos.h"

#include <QChar>
#include <QDate>
#include <QString>

#include <memory>
#include <vector>

namespace session {

class TLogueoBr;
class TAdministraProcesos;
class TConfigureKeys;

// One row of the search-order dictionary ("orden").
struct EntradaOrden {
    QString archivo;
    QString campo;
    QString descripcio;
};

// What every process of the suite shares about who works on which company: the access
// server session, the company and system connections, the regional settings, the number
// formats, the shortcut service and the child processes.
class TInicializacion {
public:
    TInicializacion();
    virtual ~TInicializacion();  // the finalization order, with its trace lines
    TInicializacion(const TInicializacion&) = delete;
    TInicializacion& operator=(const TInicializacion&) = delete;

    // Creation steps that call virtual operations (child processes, login, shortcut
    // service, ConfigurarRegion); run by CrearSesion right after construction.
    void Crear();

    virtual QString UsuarioActual();
    virtual void ConectarBase(infra::TCB4DataBaseBR& base, const QString& nombre, const QString& cadena);
    virtual infra::TCB4DataBaseBR& BaseEmpresa();
    virtual infra::TCB4DataBaseBR& BaseSistema();
    virtual QString TablaTeclas() const = 0;
    virtual QString NombreProceso() const = 0;
    virtual QString CamposTeclas() const = 0;
    virtual QString ParametroTeclas() const { return {}; }
    virtual QString NombreBaseEmpresa() const = 0;
    virtual QString NombreModulo() const { return QStringLiteral("Contabilidad"); }
    virtual void ConfigurarRegion();
    virtual void CrearFormatos();

    infra::TFormatos& Formatos();
    // 0 Argentina (country value 10 to 19), 1 otherwise; read on every call, raises when the
    // installation information cannot be read.
    int CodigoPais();
    QString ClaveInstalacion();
    QString ClaveBarraHerramientas(const QString& formulario);
    QString DirectorioSistema();
    // The search-order dictionary, read on first use and kept.
    const std::vector<EntradaOrden>& ConsultaOrden();

    TLogueoBr& Logueo() { return *logueo_; }
    TAdministraProcesos& Procesos() { return *procesos_; }
    TConfigureKeys& ConfiguracionTeclas() { return *teclas_; }

    bool NavegacionEnter() const { return navegacionEnter_; }
    void setNavegacionEnter(bool activa) { navegacionEnter_ = activa; }
    QChar ProcesoLlamador() const { return procesoLlamador_; }
    void setProcesoLlamador(QChar codigo) { procesoLlamador_ = codigo; }

    // The fixed regional settings (ConfigurarRegion), for windows and editors.
    static QString FormatoFechaCorta() { return QStringLiteral("dd/MM/yyyy"); }
    static QString FormatoHora() { return QStringLiteral("hh:mm"); }
    static QString FormatoFechaLarga() { return QStringLiteral("dddd de MMMM de yyyy"); }
    // "Enero" .. "Diciembre"; empty outside 1 to 12.
    static QString NombreMes(int mes);
    // A date in the long format, with the suite's month names ("miércoles de Marzo de 2026").
    static QString FechaLarga(const QDate& fecha);
    // The text of the "orden" query.
    static const QString& TextoConsultaOrden();

protected:
    QChar procesoLlamador_ = QLatin1Char(' ');
    std::unique_ptr<infra::TFormatos> formatos_;
    std::unique_ptr<TLogueoBr> logueo_;
    std::unique_ptr<std::vector<EntradaOrden>> orden_;
    std::unique_ptr<infra::TCB4DataBaseBR> baseSistema_;
    std::unique_ptr<infra::TCB4DataBaseBR> baseEmpresa_;
    std::unique_ptr<TAdministraProcesos> procesos_;
    bool navegacionEnter_ = false;
    std::unique_ptr<TConfigureKeys> teclas_;
};

class TInicializacionFacturaElectronicaAR : public TInicializacion {
public:
    QString TablaTeclas() const override { return QStringLiteral("TRA71"); }
    QString NombreProceso() const override { return QStringLiteral("FacturaElectronicaAR"); }
    QString CamposTeclas() const override { return QStringLiteral("ACCION;FORM"); }
    QString NombreBaseEmpresa() const override { return QStringLiteral("FacturaElectronicaAR"); }

    const infra::TEdicion& Edicion();

private:
    std::unique_ptr<infra::TEdicion> edicion_;
};

// The process's session: created by CrearSesion (the program does it first thing; tests
// do it per case) and destroyed by DestruirSesion.
TInicializacionFacturaElectronicaAR& Sesion();
bool HaySesion();
TInicializacionFacturaElectronicaAR& CrearSesion();
void DestruirSesion();

}  // namespace session
