/*
 * Keeps one instance per session over the session bus. listen claims the service name and then
 * exports this object's scriptable slots; release undoes both, at most once. handOver is used by a
 * later launch: it tries the form carrying the activation token first, and the older form only
 * when the first is unknown. Each incoming call becomes one of three signals, with an empty token
 * from the older forms.
 */
#include "ui/shell/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace vrix {

SingleInstance::SingleInstance(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {}

SingleInstance::~SingleInstance() {
    release();
}

void SingleInstance::release() {
    // serving_ makes repeated calls do nothing, including the destructor after an explicit
    // release; the object is removed before the name.
    if (!serving_)
        return;
    serving_ = false;
    connection_.unregisterObject(QLatin1String(objectPath));
    connection_.unregisterService(QLatin1String(serviceName));
}

bool SingleInstance::listen() {
    if (!connection_.isConnected())
        return false;
    // Without queueing: when the name is taken the request fails at once.
    if (!connection_.registerService(QLatin1String(serviceName)))
        return false;
    if (!connection_.registerObject(QLatin1String(objectPath), this,
                                    QDBusConnection::ExportScriptableSlots)) {
        // The name is given back so that a later launch does not find a holder with nothing to
        // call.
        connection_.unregisterService(QLatin1String(serviceName));
        return false;
    }
    serving_ = true;
    return true;
}

// A disconnected bus fails at once. The method follows the request: with services it is
// ConvertFiles, even for an empty list; otherwise no files give Reopen and any files give
// OpenFiles.
bool SingleInstance::handOver(const LaunchRequest& request, QDBusConnection connection) {
    if (!connection.isConnected())
        return false;
    // The "Converti con" way always names its method, even without files: the main window
    // still comes forward.
    const QString method = request.services          ? QStringLiteral("ConvertFiles")
                           : request.files.isEmpty() ? QStringLiteral("Reopen")
                                                     : QStringLiteral("OpenFiles");
    const auto send = [&](bool withToken) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(objectPath),
                                           QLatin1String(interfaceName), method);
        // Reopen carries no paths and the others carry the list first; the token, when sent, is
        // always the last argument.
        if (method != QLatin1String("Reopen"))
            call << request.files;
        if (withToken)
            call << request.activationToken;
        // Events keep flowing while waiting, so an instance in this same process can answer.
        return connection.call(call, QDBus::BlockWithGui, 10000);
    };
    if (request.activationToken.isEmpty())
        return send(false).type() == QDBusMessage::ReplyMessage;
    // Only an UnknownMethod error earns a second try without the token; a timeout or any other
    // error returns false after one call.
    const QDBusMessage reply = send(true);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // A running program from before the token knows only the form without it.
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") &&
           send(false).type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::OpenFiles(const QStringList& paths, const QString& activationToken) {
    emit openFilesRequested(paths, activationToken);
}

void SingleInstance::ConvertFiles(const QStringList& paths, const QString& activationToken) {
    emit convertFilesRequested(paths, activationToken);
}

void SingleInstance::Reopen(const QString& activationToken) {
    emit reopenRequested(activationToken);
}

void SingleInstance::OpenFiles(const QStringList& paths) {
    emit openFilesRequested(paths, {});
}

void SingleInstance::ConvertFiles(const QStringList& paths) {
    emit convertFilesRequested(paths, {});
}

void SingleInstance::Reopen() {
    emit reopenRequested({});
}

} // namespace vrix
