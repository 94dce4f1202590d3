// The content-delivery service's URL-safe base64: "+" -> "-", "=" -> "_", "/" -> "~".
#pragma once

#include <QByteArray>

class AWSUtils {
public:
    // Standard base64 of the bytes (no line breaks), made URL-safe.
    static QByteArray urlsafeBase64(const QByteArray& bytes);
    // Makes text that already is base64 URL-safe.
    static QByteArray urlsafeByteArray(QByteArray base64);
};
