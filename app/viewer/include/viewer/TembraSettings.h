// A QML type that makes every property declared on it in QML persistent: stored values replace the
// QML defaults when the component is complete, later changes are written back, and stored keys of
// its group that no property declares any more are removed. One key per property, "group/name",
// in the user's settings store of the application (organisation domain and application name).
#pragma once

#include <QMap>
#include <QObject>
#include <QQmlParserStatus>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QVariant>

class TembraSettings : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString settingsGroup READ settingsGroup WRITE setSettingsGroup NOTIFY settingsGroupChanged)
public:
    explicit TembraSettings(QObject* parent = nullptr);
    // Writes the store out.
    ~TembraSettings() override;

    QString settingsGroup() const { return m_group; }

    void classBegin() override { }
    void componentComplete() override;

signals:
    void settingsGroupChanged(QString settingsGroup);

public slots:
    // Only later writes go to the new group; nothing is read again.
    void setSettingsGroup(const QString& group);
    // Writes every persisted property whose value differs from the one last read or written.
    void storeProperties();

private slots:
    void init();

private:
    void selectGroup();
    void writeProperty(const QString& name, const QVariant& value);

    QSet<QString> m_nativeNames;
    QMap<QString, QVariant> m_known;
    QSettings m_settings;
    QString m_group;
    bool m_registered = false;
};
