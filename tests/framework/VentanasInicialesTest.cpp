#include "framework/Aplicacion.h"
#include "framework/FrmAncestroInicial.h"
#include "framework/FrmLogRepos.h"
#include "framework/Mensajes.h"
#include "framework/PruebaVentanas.h"
#include "framework/VersionConfiguracion.h"
#include "framework/frmAvi.h"
#include "framework/frmBrisaSplash.h"
#include "platform/SettingsStore.h"
#include "session/AdministraProcesos.h"
#include "session/Inicializacion.h"
#include "support/Entorno.h"
#include "support/Procesos.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using framework::TFrmAncestroInicial;

namespace {

// Path under the user root that holds both ProgramaTeclado, the program to launch, and
// TouchScreenMode. Keyboard tests write here before they open a keyboard.
const QString kLlaves = QStringLiteral("\\Software\\Norvel\\Brisa2000\\llaves\\");

// Waits for something another process does.
template <class F>
bool Esperar(F condicion)
{
    // Polls up to 1000 times with 10 ms waits, so about ten seconds at most. qWait keeps the Qt
    // event loop running meanwhile, which lets process and timer events arrive.
    for (int i = 0; i < 1000 && !condicion(); ++i)
        QTest::qWait(10);
    // The condition is evaluated once more after the loop, so it must be repeatable and free of
    // side effects. A change during the last wait still counts.
    return condicion();
}

// Yields the class name without its namespaces, so framework::TFrmX becomes TFrmX. Without
// Q_OBJECT a class reports the name of its nearest base that has it; tests on VentanaInicial
// therefore compute the key prefix here instead of spelling it out.
QString Clase(const QObject* ventana)
{
    return QString::fromLatin1(ventana->metaObject()->className()).section(QStringLiteral("::"), -1);
}

// Minimal concrete window whose using declarations make members of the base publicly callable, so
// tests can drive the keyboards, splash and version check directly.
class VentanaInicial : public TFrmAncestroInicial {
public:
    explicit VentanaInicial(QWidget* parent = nullptr) : TFrmAncestroInicial(parent)
    {
        setObjectName(QStringLiteral("frmVentanaInicial"));
        auto* central = new QWidget(this);
        auto* columna = new QVBoxLayout(central);
        edit = new QLineEdit(central);
        columna->addWidget(edit);
        setCentralWidget(central);
    }

    using TFrmAncestroInicial::AbrirTeclado;
    using TFrmAncestroInicial::CerrarTeclados;
    using TFrmAncestroInicial::ControlarVersionConfiguracion;
    using TFrmAncestroInicial::ReanudarTeclados;
    using TFrmAncestroInicial::SplashCerrar;
    using TFrmAncestroInicial::SplashMostrar;
    using TFrmAncestroInicial::SuspenderTeclados;

    QLineEdit* edit;
};

// A window class of its own, as the program's windows have: its keyboards run under its name.
class VentanaConTeclado : public VentanaInicial {
    Q_OBJECT

public:
    using VentanaInicial::VentanaInicial;
};

// The shared window fixture, with the installation's country and a session.
class VentanasInicialesTest : public pruebas::PruebaVentanas {
protected:
    // The base fixture goes first because it prepares the environment the settings are written
    // into. The country is stored before the session is created, and so before a test can build a
    // window.
    void SetUp() override
    {
        PruebaVentanas::SetUp();
        // The country of the installation, which every window's localisation reads.
        Registro().writeString(platform::Raiz::Maquina, QStringLiteral("\\Software\\Norvel\\Brisa2000\\Instalacion"),
                               QStringLiteral("Pais"), QStringLiteral("10"));
        session::CrearSesion();
    }

    // Undoes SetUp in reverse, so the session ends while the base fixture's environment is still
    // in place.
    void TearDown() override
    {
        session::DestruirSesion();
        PruebaVentanas::TearDown();
    }

    // Builds the window through the base class's factory rather than its constructor. The caller
    // owns the result, and a local in a test body is destroyed before TearDown ends the session.
    static std::unique_ptr<VentanaInicial> Crear()
    {
        return std::unique_ptr<VentanaInicial>(TFrmAncestroInicial::Crear<VentanaInicial>());
    }

    static platform::SettingsStore& Registro() { return platform::SettingsStore::Instancia(); }
};

TEST(VersionConfiguracion, NumberOfAStoredVersion)
{
    const struct {
        const char* texto;
        std::optional<int> numero;
    } casos[] = {
        {"8.50.101", 850101},    {"8.50.102", 850102}, {"8.70.1", 870001},
        {"8.80", 880000},        {"8", 800000},        {"", 0},
        {"8.50.x", 850000},      {"8.50.1.2", 850000}, {"x.50.1", std::nullopt},
        {"8.y.1", std::nullopt},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(framework::NumeroVersion(QString::fromLatin1(caso.texto)), caso.numero);
    }
}

TEST_F(VentanasInicialesTest, OldSettingsVersionDeletesTheKeysOfEveryHigherThreshold)
{
    const QString clave = session::Sesion().ClaveBarraHerramientas(QString());
    // Each entry pairs a version number with the window keys to drop when the stored version is
    // below it. The first threshold lies under the stored 850101 and the second just one above it,
    // which pins down the comparison.
    const QList<framework::ClavesPorVersion> listas = {{850000, {QStringLiteral("frmA")}},
                                                       {850102, {QStringLiteral("frmB")}},
                                                       {860000, {QStringLiteral("frmC")}},
                                                       {870001, {QStringLiteral("frmD")}}};
    // Recreates all four window keys and the stored version, so each case starts from the same
    // state. An ASSERT here leaves only the lambda, not the test. Window names are appended
    // directly to clave, the key that also holds Version.
    auto preparar = [&](const QString& version) {
        for (const char* ventana : {"frmA", "frmB", "frmC", "frmD"})
            ASSERT_TRUE(Registro().writeString(platform::Raiz::Usuario, clave + QLatin1String(ventana),
                                               QStringLiteral("Dato"), QStringLiteral("1")));
        ASSERT_TRUE(Registro().writeString(platform::Raiz::Usuario, clave, QStringLiteral("Version"), version));
    };
    // Lists the surviving window keys in a fixed order, so the result can be compared with an
    // expected list.
    auto existen = [&] {
        QStringList quedan;
        for (const char* ventana : {"frmA", "frmB", "frmC", "frmD"})
            if (Registro().keyExists(platform::Raiz::Usuario, clave + QLatin1String(ventana)))
                quedan << QLatin1String(ventana);
        return quedan;
    };

    preparar(QStringLiteral("8.50.101"));
    // 8.50.101 is 850101, so 850000 is not higher and frmA stays; 850102, 860000 and 870001 are
    // higher, so frmB, frmC and frmD go. The new version is then stored, which makes a later check
    // with it a no-op.
    framework::ControlarVersion(clave, QStringLiteral("8.80.101"), listas);
    EXPECT_EQ(existen(), QStringList{QStringLiteral("frmA")});
    EXPECT_EQ(Registro().readString(platform::Raiz::Usuario, clave, QStringLiteral("Version")),
              QStringLiteral("8.80.101"));

    // The same version touches nothing.
    preparar(QStringLiteral("8.80.101"));
    framework::ControlarVersion(clave, QStringLiteral("8.80.101"), listas);
    EXPECT_EQ(existen().size(), 4);

    // A stored text that is no version stops the check.
    preparar(QStringLiteral("beta"));
    framework::ControlarVersion(clave, QStringLiteral("8.80.101"), listas);
    EXPECT_EQ(existen().size(), 4);
    EXPECT_EQ(Registro().readString(platform::Raiz::Usuario, clave, QStringLiteral("Version")), QStringLiteral("beta"));
}

TEST_F(VentanasInicialesTest, SettingsVersionCheckOfTheWindowWritesTheVersion)
{
    auto v = Crear();
    const QString clave = session::Sesion().ClaveBarraHerramientas(QString());
    v->ControlarVersionConfiguracion();
    EXPECT_FALSE(Registro().readString(platform::Raiz::Usuario, clave, QStringLiteral("Version")).isEmpty());
    EXPECT_EQ(framework::ClavesVersionSuite().size(), 4);
}

// Visible controls are placed from y = 2, each below the last: 2, then 2 + 20 = 22, then 22 + 25 =
// 47. The hidden one of height 30 takes neither space nor a turn in the alternating colours. The
// container ends at 7 + 20 + 25 + 40 + 3 = 95, where 7 is the third argument.
TEST_F(VentanasInicialesTest, ApilarControlesStacksAndColoursTheVisibleControls)
{
    auto v = Crear();
    QWidget contenedor;
    contenedor.resize(200, 10);
    QList<QWidget*> controles;
    for (int altura : {20, 30, 25, 40}) {
        auto* control = new QWidget(&contenedor);
        control->resize(200, altura);
        controles << control;
    }
    // The container is never shown, so isVisible() is false for all four controls. Only this
    // explicit hide() sets the second one apart, and ApilarControles has to tell them apart by
    // that.
    controles[1]->hide();
    v->ApilarControles(controles, &contenedor, 7);

    const QColor plata(192, 192, 192);
    const QColor cara = QApplication::palette().color(QPalette::Window);
    EXPECT_EQ(controles[0]->y(), 2);
    EXPECT_EQ(controles[2]->y(), 22);
    EXPECT_EQ(controles[3]->y(), 47);
    EXPECT_EQ(controles[0]->palette().color(QPalette::Window), plata);
    EXPECT_EQ(controles[2]->palette().color(QPalette::Window), cara);
    EXPECT_EQ(controles[3]->palette().color(QPalette::Window), plata);
    EXPECT_EQ(contenedor.height(), 7 + 20 + 25 + 40 + 3);
}

TEST_F(VentanasInicialesTest, OneResultIsAMessage)
{
    auto v = Crear();
    v->MostrarResultados({QStringLiteral("Comprobante autorizado")});
    ASSERT_EQ(mensajes_.size(), 1u);
    EXPECT_EQ(mensajes_[0].texto, QStringLiteral("Comprobante autorizado"));
    EXPECT_EQ(mensajes_[0].titulo, QStringLiteral("Título de prueba"));
    // The mask keeps the low four bits of the style, so flags set above them don't affect the
    // comparison.
    EXPECT_EQ(mensajes_[0].estilo & 0xF, framework::kMbOk);
}

TEST_F(VentanasInicialesTest, SeveralResultsAreListedInTheResultsWindow)
{
    auto v = Crear();
    QString titulo, cabecera;
    QStringList filas;
    bool visto = false;
    // MostrarResultados blocks in a modal loop, so the window has to be inspected from a timer
    // running inside that loop. The lambda re-arms itself every 10 ms until the window is active;
    // it is a std::function so that it can refer to itself.
    std::function<void()> mirar = [&] {
        auto* log = qobject_cast<framework::TFrmLogRepos*>(QApplication::activeModalWidget());
        if (!log) {
            QTimer::singleShot(10, mirar);
            return;
        }
        visto = true;
        titulo = log->windowTitle();
        cabecera = log->sgrdLog()->horizontalHeaderItem(0)->text();
        filas = log->Mensajes();
        EXPECT_EQ(log->sgrdLog()->columnCount(), 1);
        EXPECT_EQ(log->sgrdLog()->columnWidth(0), log->width() - 10);
        EXPECT_EQ(log->parentWidget(), v.get());
        // Ends the modal loop; without it MostrarResultados would not return. The texts were
        // copied out beforehand because the window is freed once the call finishes.
        log->reject();
    };
    // Has to be scheduled before the blocking call below, since nothing after that call runs until
    // the window closes.
    QTimer::singleShot(0, mirar);
    const QStringList textos = {QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Tres")};
    v->MostrarResultados(textos);
    ASSERT_TRUE(visto);
    EXPECT_EQ(titulo, QStringLiteral("Resultados "));
    EXPECT_EQ(cabecera, QStringLiteral("Mensaje"));
    EXPECT_EQ(filas, textos);
    EXPECT_TRUE(mensajes_.empty());
    EXPECT_TRUE(v->findChildren<framework::TFrmLogRepos*>().isEmpty());  // freed after use

    // A window built on its own keeps its default title, which shows that "Resultados ", trailing
    // space included, is set for the results list.
    framework::TFrmLogRepos solo;
    EXPECT_EQ(solo.windowTitle(), QStringLiteral("Log del Proceso"));
}

TEST_F(VentanasInicialesTest, ProcessingWindowShowsTheTextAndCloses)
{
    auto v = Crear();
    v->MostrarProcesando(QStringLiteral("Procesando comprobantes"), false);
    auto* avi = v->findChild<framework::TfrmAvi*>();
    ASSERT_NE(avi, nullptr);
    EXPECT_EQ(avi->windowTitle(), QStringLiteral("Procesando comprobantes"));
    EXPECT_TRUE(avi->isVisible());
    EXPECT_TRUE(avi->Animado());
    // Passing true closes the progress window. The same instance is hidden and stays a child of v,
    // so avi remains valid for the checks that follow.
    v->MostrarProcesando(QStringLiteral("Fin"), true);
    EXPECT_EQ(v->findChildren<framework::TfrmAvi*>().size(), 1);
    EXPECT_FALSE(avi->isVisible());
    EXPECT_FALSE(avi->Animado());
}

TEST_F(VentanasInicialesTest, SplashShowsTheStep)
{
    auto v = Crear();
    v->SplashMostrar(QStringLiteral("Iniciando proceso..."));
    framework::TfrmBrisaSplash* splash = nullptr;
    // The splash is searched for among the application's top-level widgets rather than the
    // window's children. It must outlive SplashCerrar, as its visibility is read afterwards.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<framework::TfrmBrisaSplash*>(w))
            splash = s;
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(309, 87));
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Iniciando... Título de prueba"));
    EXPECT_EQ(splash->lblIniciando()->text(), QStringLiteral("Iniciando proceso..."));
    EXPECT_TRUE(splash->lblIniciando()->alignment() & Qt::AlignRight);
    v->SplashCerrar();
    EXPECT_FALSE(splash->isVisible());
}

// The keyboard program is a script that notes each start and waits to be stopped.
class TecladoTest : public VentanasInicialesTest {
protected:
    void SetUp() override
    {
        VentanasInicialesTest::SetUp();
        registro_ = QDir(entorno_.raiz()).filePath(QStringLiteral("teclado.log"));
        programa_ = QDir(entorno_.raiz()).filePath(QStringLiteral("teclado.sh"));
        QFile script(programa_);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each start appends its arguments as one line, so counting lines counts starts. exec
        // replaces the shell with sleep under the same process id, so stopping that id leaves no
        // child behind.
        script.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec sleep 60\n").arg(registro_).toUtf8());
        // Closing flushes the script to disk before it is made executable and launched.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(
            Registro().writeString(platform::Raiz::Usuario, kLlaves, QStringLiteral("ProgramaTeclado"), programa_));
    }

    QStringList Arranques() const
    {
        QFile log(registro_);
        // The log is created by the first start, so a file that can't be opened means no starts
        // yet.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString registro_, programa_;
};

// A keyboard is identified by class name plus kind: 4 is ALFANUMERICO and 1 is NUMERICO. Opening 4
// twice and 1 once therefore gives two starts, not three. Suspending and resuming restarts both,
// bringing the log to four lines.
TEST_F(TecladoTest, EachKeyboardStartsOncePerKeyInTouchMode)
{
    ASSERT_TRUE(Registro().writeString(platform::Raiz::Usuario, kLlaves, QStringLiteral("TouchScreenMode"),
                                       QStringLiteral("1")));
    auto v = Crear();
    session::TAdministraProcesos& procesos = session::Sesion().Procesos();
    const QString clave = Clase(v.get()) + QStringLiteral("ALFANUMERICO");
    const QString numerico = Clase(v.get()) + QStringLiteral("NUMERICO");

    v->AbrirTeclado(4);
    v->AbrirTeclado(4);
    v->AbrirTeclado(1);
    EXPECT_TRUE(procesos.ProcesoActivo(programa_, clave));
    EXPECT_TRUE(procesos.ProcesoActivo(programa_, numerico));
    // ProcesoActivo can be true before the script has written its line, so the log is waited for
    // instead of read at once.
    EXPECT_TRUE(Esperar([&] { return Arranques().size() == 2; })) << Arranques().size();
    const QStringList arranques = Arranques();
    EXPECT_TRUE(arranques.filter(QStringLiteral(" N")).size() == 1) << arranques.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(procesos.ParametrosProceso(programa_, clave).split(QLatin1Char(' ')).size(), 4);

    // Around a modal loop the keyboards are stopped and started again with their parameters.
    v->SuspenderTeclados();
    EXPECT_FALSE(procesos.ProcesoActivo(programa_, clave));
    v->ReanudarTeclados();
    EXPECT_TRUE(procesos.ProcesoActivo(programa_, clave));
    EXPECT_TRUE(Esperar([&] { return Arranques().size() == 4; })) << Arranques().size();

    v->CerrarTeclados();
    EXPECT_FALSE(procesos.ProcesoActivo(programa_, clave));
    EXPECT_FALSE(procesos.ProcesoActivo(programa_, numerico));
}

TEST_F(TecladoTest, KeyboardsEndWithTheirWindow)
{
    std::unique_ptr<VentanaConTeclado> v(TFrmAncestroInicial::Crear<VentanaConTeclado>());
    session::TAdministraProcesos& procesos = session::Sesion().Procesos();
    const QString alfanumerico = QStringLiteral("VentanaConTecladoALFANUMERICO");
    const QString completo = QStringLiteral("VentanaConTecladoFULL");
    v->AbrirTeclado(4);
    v->AbrirTeclado(3);
    // The ids are taken while the window lives, because afterwards the keys no longer lead to a
    // running process. They let the test confirm that the processes themselves ended, not just
    // their table entries.
    const qint64 uno = procesos.IdProceso(programa_, alfanumerico);
    const qint64 otro = procesos.IdProceso(programa_, completo);
    ASSERT_GT(uno, 0);
    ASSERT_GT(otro, 0);
    // The session is still alive here, so it is the window's destruction that stops both
    // keyboards.
    v.reset();
    EXPECT_TRUE(testsupport::ProcesoTermina(uno));
    EXPECT_TRUE(testsupport::ProcesoTermina(otro));
    EXPECT_FALSE(procesos.ProcesoActivo(programa_, alfanumerico));
    EXPECT_FALSE(procesos.ProcesoActivo(programa_, completo));
}

// The program's end frees the session, and with it every child still running.
TEST_F(TecladoTest, KeyboardsEndWithTheProgram)
{
    std::unique_ptr<VentanaConTeclado> v(TFrmAncestroInicial::Crear<VentanaConTeclado>());
    v->AbrirTeclado(4);
    const qint64 teclado =
        session::Sesion().Procesos().IdProceso(programa_, QStringLiteral("VentanaConTecladoALFANUMERICO"));
    ASSERT_GT(teclado, 0);
    // The window is still open at this point and is destroyed later without a session, after which
    // TearDown calls DestruirSesion again. Both the window's destructor and a repeated
    // DestruirSesion have to cope with that.
    session::DestruirSesion();
    EXPECT_TRUE(testsupport::ProcesoTermina(teclado));
}

// TouchScreenMode is not written here, so kind 1 starts nothing, while kind 3, the FULL keyboard,
// starts regardless. The single log line, ending in F, confirms that only the second call launched
// the program.
TEST_F(TecladoTest, NumericKeyboardNeedsTouchMode)
{
    auto v = Crear();
    v->AbrirTeclado(1);
    EXPECT_FALSE(session::Sesion().Procesos().ProcesoActivo(programa_, Clase(v.get()) + QStringLiteral("NUMERICO")));
    v->AbrirTeclado(3);
    EXPECT_TRUE(session::Sesion().Procesos().ProcesoActivo(programa_, Clase(v.get()) + QStringLiteral("FULL")));
    EXPECT_TRUE(Esperar([&] { return Arranques().size() == 1; })) << Arranques().size();
    EXPECT_TRUE(Arranques().first().endsWith(QStringLiteral(" F")));
    v->CerrarTeclados();
}

}  // namespace

#include "VentanasInicialesTest.moc"
