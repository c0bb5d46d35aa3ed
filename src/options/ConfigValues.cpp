/*
 * Refuses slideshow waits outside 1 to 60 seconds and converts the proxy setting between one
 * string and two.
 */
#include "options/ConfigValues.h"

QString SlideWaitTimeError(int seconds)
{
    if (seconds < kSlideWaitMin)
        return QStringLiteral("放映等待时间最小不能少于1秒！");
    if (seconds > kSlideWaitMax)
        return QStringLiteral("放映等待时间最大不能超过1分钟！");
    return {};
}

// "proxy:8080" gives "proxy" and "8080"; a null output pointer skips that half.
void SplitProxyServerPort(const QString& value, QString* server, QString* port)
{
    const qsizetype colon = value.indexOf(u':');
    if (server)
        *server = colon < 0 ? value : value.left(colon);
    if (port)
        *port = colon < 0 ? QString() : value.mid(colon + 1);
}

QString JoinProxyServerPort(const QString& server, const QString& port)
{
    return server + u':' + port;
}
