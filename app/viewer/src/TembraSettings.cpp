/*
 * Persists the QML-declared properties of a settings object under a named group of a QSettings
 * store. Construction records the names of the C++-declared properties. componentComplete() then
 * treats every other property as a setting: it loads any stored value into the property, connects
 * the property's notify signal to storeProperties(), and deletes stored keys that no property
 * claims. storeProperties() writes only the properties whose value differs from the last one seen.
 * A process-wide count per group lets init() warn when two live instances share a group.
 */
#include <viewer/TembraSettings.h>

#include <QDebug>
#include <QHash>
#include <QMetaProperty>
#include <QQmlProperty>

namespace {

// Instances per group, GUI thread only: two instances of one group remove each other's keys.
QHash<QString, int>& liveGroups()
{
    // Created on first call; an entry lives only while its count is above zero, because every
    // caller that decrements also removes the entry at zero.
    static QHash<QString, int> groups;
    return groups;
}

} // namespace

TembraSettings::TembraSettings(QObject* parent)
    : QObject(parent)
{
    // QML adds its declared properties to the meta-object only after construction.
    const QMetaObject* meta = metaObject();
    // Only the C++ properties exist at this point, so these are exactly the names init() skips.
    for (int i = 0; i < meta->propertyCount(); ++i)
        m_nativeNames.insert(QString::fromLatin1(meta->property(i).name()));
}

TembraSettings::~TembraSettings()
{
    // Only an instance that counted itself in init() gives its count back, and a count reaching
    // zero drops the entry so that value() reports 0 again.
    if (m_registered && --liveGroups()[m_group] <= 0)
        liveGroups().remove(m_group);
    // Flushes values written by storeProperties() before the store is destroyed.
    m_settings.sync();
}

void TembraSettings::componentComplete()
{
    init();
}

void TembraSettings::setSettingsGroup(const QString& group)
{
    if (group == m_group)
        return;
    // Once registered, the count moves from the old group to the new one, so the warning in init()
    // stays accurate for later instances; before registration nothing is counted.
    if (m_registered) {
        if (--liveGroups()[m_group] <= 0)
            liveGroups().remove(m_group);
        ++liveGroups()[group];
    }
    m_group = group;
    emit settingsGroupChanged(group);
}

void TembraSettings::selectGroup()
{
    // Skips the work when this group is already open, so repeated writes do not close and reopen
    // it.
    if (m_settings.group() == m_group)
        return;
    // Ends groups until none is open, whatever the nesting, so that beginGroup opens m_group from
    // the root.
    while (!m_settings.group().isEmpty())
        m_settings.endGroup();
    m_settings.beginGroup(m_group);
}

void TembraSettings::writeProperty(const QString& name, const QVariant& value)
{
    selectGroup();
    m_settings.setValue(name, value);
}

void TembraSettings::init()
{
    if (liveGroups().value(m_group) > 0)
        qWarning("TembraSettings: another instance of the settings group \"%s\" is alive; each removes "
                 "the other's stored keys",
            qPrintable(m_group));
    ++liveGroups()[m_group];
    m_registered = true;

    selectGroup();
    const QStringList stored = m_settings.childKeys();
    // The slot is found by its signature so that each notify signal can be connected to it by
    // index.
    const int storeSlot = metaObject()->indexOfSlot("storeProperties()");
    const QMetaObject* meta = metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        if (m_nativeNames.contains(name))
            continue;
        // Each non-native property is first recorded with its current value, so a property without
        // a stored key still counts as known and keeps its key in the cleanup below.
        m_known.insert(name, property.read(this));
        if (stored.contains(name)) {
            const QVariant value = m_settings.value(name, QVariant());
            // A value the property cannot take stays known, so the next store writes the
            // property's own value over it.
            property.write(this, value);
            m_known.insert(name, value);
        }
        // A property without a notify signal is still loaded, but it is written only when another
        // property's signal triggers a store.
        if (property.hasNotifySignal())
            QMetaObject::connect(this, property.notifySignalIndex(), this, storeSlot);
    }
    // Any stored key that names no property of this object is deleted from the group.
    for (const QString& key : stored) {
        if (!m_known.contains(key)) {
            m_settings.remove(key);
            qDebug() << "Removed unused setting: " << key;
        }
    }
}

void TembraSettings::storeProperties()
{
    // Compares each current value with the last one loaded or written, so one notify signal writes
    // only the entries that changed.
    for (auto it = m_known.begin(); it != m_known.end(); ++it) {
        const QQmlProperty property(this, it.key());
        const QVariant value = property.read();
        // UnknownType marks a name that QQmlProperty cannot resolve on this object; such entries
        // are never written.
        if (property.propertyType() != QMetaType::UnknownType && value != it.value()) {
            writeProperty(it.key(), value);
            it.value() = value;
        }
    }
}
