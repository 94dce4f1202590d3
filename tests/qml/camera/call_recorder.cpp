/*
 * Records named calls with their argument lists, moving each QObject argument into a parallel
 * objects list and leaving a null QObject* in its arg slot; calls() rebuilds each call as a
 * name/args map and puts back objects whose entries are not null.
 */
#include "call_recorder.h"

#include <QVariantMap>

void CallRecorder::record(const QString& name, const QVariantList& args)
{
    Call call { name, args, {} };
    for (QVariant& arg : call.args) {
        // QVariantMap arguments are kept as plain values even when they can convert to QObject*.
        QObject* object = arg.canConvert<QObject*>() && arg.userType() != QMetaType::QVariantMap
            ? arg.value<QObject*>()
            : nullptr;
        // One entry is appended per argument, with null for non-objects, so objects[i] lines up
        // with args[i].
        call.objects.append(object);
        if (object)
            arg = QVariant::fromValue<QObject*>(nullptr);
    }
    m_calls.append(call);
}

QVariantList CallRecorder::calls() const
{
    QVariantList list;
    for (const Call& call : m_calls) {
        QVariantList args = call.args;
        for (int i = 0; i < args.size(); ++i) {
            // Where the entry is null, the arg keeps the null placeholder written by record().
            if (i < call.objects.size() && !call.objects[i].isNull())
                args[i] = QVariant::fromValue<QObject*>(call.objects[i].data());
        }
        list.append(QVariantMap { { QStringLiteral("name"), call.name }, { QStringLiteral("args"), args } });
    }
    return list;
}
