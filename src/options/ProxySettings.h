#pragma once

#include <QString>

// The proxy of every network operation, as the network options keep it.
// The password lives in the desktop's keyring, never in the profile.
class CProxySettings
{
public:
    bool enabled = false;
    QString serverPort; // "server:port", as stored in `ProxyServerPort`
    QString user;
    QString password;

    // Reads `ProxyEnable` and, with the proxy on, `ProxyServerPort`,
    // `ProxyUser` and (for a named user) the keyring's password.
    static CProxySettings Load();

    // The keyring entry of the proxy password; empty when there is none or
    // no keyring answers. Writing an empty password deletes the entry.
    static QString ReadPassword();
    static bool WritePassword(const QString& password);
    // The same read, telling a missing entry from a keyring that does not
    // answer (the options then say that the password is not kept).
    enum KeyringAnswer
    {
        kFound,
        kNotFound,
        kNoKeyring
    };
    static KeyringAnswer ReadPassword(QString* password);
};
