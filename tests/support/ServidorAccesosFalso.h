/*
 * Stands in for the access server in tests: it answers from a GuionAccesos and records there what
 * it was asked. The test keeps that struct and can change the answers between calls, since it is
 * held by reference; it must therefore outlive the server.
 */
#pragma once

#include "platform/ServidorAccesos.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// What the fake access server was asked and how it answers.
struct GuionAccesos {
    bool aceptar = true;
    int statusTrasLogOn = 0;
    int statusTrasProceso = 0;
    bool permitir = true;
    bool fallarLogOn = false;
    bool fallarLogOff = false;
    QStringList logOn;  // identification, argument 1, argument 2
    // Stays -1 until CanRunProcess is called.
    int sistema = -1;
    QString proceso;
    int logOffs = 0;
};

// An access server that answers as its script says, for log-ons without an installation.
class ServidorAccesosFalso : public platform::ILogOn {
public:
    explicit ServidorAccesosFalso(GuionAccesos& g) : g_(g) {}
    bool LogOn(const QString& inst, const QString& a1, const QString& a2, const QString&, quintptr, int) override
    {
        // Recorded before the throw, so a test can check the arguments of a failed log-on too. A
        // throw leaves status_ as it was.
        g_.logOn = {inst, a1, a2};
        if (g_.fallarLogOn)
            throw platform::ErrorServidorAccesos("sin respuesta");
        status_ = g_.statusTrasLogOn;
        return g_.aceptar;
    }
    QString InstallationKey() override { return QStringLiteral("DEMO"); }
    QString SystemDirectory() override { return QStringLiteral("/opt/brisa/"); }
    int Status() override { return status_; }
    QString CurrentUserName() override { return QStringLiteral("Juan"); }
    QString CurrentCompanyName() override { return QStringLiteral("Demo S.A."); }
    QString CurrentCompanyConnection() override { return {}; }
    void LogOff() override
    {
        // Counts attempts, including those that then throw.
        ++g_.logOffs;
        if (g_.fallarLogOff)
            throw platform::ErrorServidorAccesos("no cierra");
    }
    bool CanRunProcess(int sistema, const QString& proceso) override
    {
        g_.sistema = sistema;
        g_.proceso = proceso;
        status_ = g_.statusTrasProceso;
        return g_.permitir;
    }
    QString ExtraText() override { return {}; }
    QString ExecutablesVersion() override { return {}; }
    QString ControllerPath() override { return {}; }
    QString ControllerResource() override { return QStringLiteral("SPLASH"); }
    QString ControllerVersion() override { return QStringLiteral("7.22.0.31"); }
    QString SystemConnection(const QString&) override { return {}; }
    QString ServerVersion() override { return {}; }

private:
    GuionAccesos& g_;
    // What Status() gives until a log-on or a process check replaces it with the scripted value.
    int status_ = 1;
};

}  // namespace testsupport
