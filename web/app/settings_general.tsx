// The General page of the settings dialog: language, look, code font, notifications, sounds and
// updates. Every change is stored at once by the context that owns the value.
import { createSignal, type JSX } from 'solid-js'
import { useSettings } from '../client/contexts'
import { monoFontStack } from '../client/settings'
import { previewSound, soundOptions, type SoundOption } from '../client/sounds'
import { usePlatform, type Platform } from '../shell/platform'
import { pushToast } from '../shell/toast'
import { Button, Select, Switch, useLanguage, useTheme, type ColorScheme, type Locale } from '../shell/ui'
import { pushUpdateToast } from '../shell/update_checks'
import { SettingsPage, SettingsRow, SettingsSection } from './settings_page'

export const fontOptions: readonly { value: string; label: string }[] = [
  { value: 'ibm-plex-mono', label: 'font.option.ibmPlexMono' },
  { value: 'cascadia-code', label: 'font.option.cascadiaCode' },
  { value: 'fira-code', label: 'font.option.firaCode' },
  { value: 'hack', label: 'font.option.hack' },
  { value: 'inconsolata', label: 'font.option.inconsolata' },
  { value: 'intel-one-mono', label: 'font.option.intelOneMono' },
  { value: 'iosevka', label: 'font.option.iosevka' },
  { value: 'jetbrains-mono', label: 'font.option.jetbrainsMono' },
  { value: 'meslo-lgs', label: 'font.option.mesloLgs' },
  { value: 'roboto-mono', label: 'font.option.robotoMono' },
  { value: 'source-code-pro', label: 'font.option.sourceCodePro' },
  { value: 'ubuntu-mono', label: 'font.option.ubuntuMono' },
]

const schemes: readonly ColorScheme[] = ['system', 'light', 'dark']

/** The look every Select of this page shares. */
const settingsSelect = { variant: 'secondary', size: 'small', triggerVariant: 'settings' } as const

type Translate = (key: string, params?: Record<string, string>) => string

/** "Check now": the update toast, "You're up to date", or, when the check itself failed, why. */
export async function checkForUpdates(platform: Platform, t: Translate): Promise<void> {
  if (!platform.checkUpdate) return
  const result = await platform.checkUpdate()
  if (result.error !== undefined) {
    // A check that never reached the release server must not read as "up to date".
    pushToast({ variant: 'error', icon: 'circle-ban-sign', title: t('settings.updates.toast.failed.title'), description: result.error })
  } else if (result.updateAvailable) {
    pushUpdateToast(platform, t, result.version)
  } else {
    pushToast({
      variant: 'success',
      icon: 'circle-check',
      title: t('settings.updates.toast.latest.title'),
      description: t('settings.updates.toast.latest.description', { version: platform.version ?? '' }),
    })
  }
}

export function GeneralSettings(): JSX.Element {
  const language = useLanguage()
  const theme = useTheme()
  const settings = useSettings()
  const platform = usePlatform()
  const t = (key: string, params?: Record<string, string>) => language.t(key, params) ?? ''
  const [checking, setChecking] = createSignal(false)
  const canCheck = () => typeof platform.checkUpdate === 'function'

  async function checkNow() {
    setChecking(true)
    try {
      await checkForUpdates(platform, t)
    } finally {
      setChecking(false)
    }
  }

  const themeIds = () => Object.keys(theme.themes())
  const themeName = (id: string) => theme.themes()[id]?.name || id
  const currentFont = () => fontOptions.find((o) => o.value === settings.appearance.font())
  const sound = (id: string) => soundOptions.find((o) => o.id === id)

  const soundRow = (kind: 'agent' | 'permissions' | 'errors', value: () => string, set: (id: string) => void) => (
    <SettingsRow title={t(`settings.general.sounds.${kind}.title`)} description={t(`settings.general.sounds.${kind}.description`)}>
      <Select<SoundOption>
        {...settingsSelect}
        data-setting={`sounds.${kind}`}
        options={soundOptions as SoundOption[]}
        current={sound(value())}
        value={(o) => o.id}
        label={(o) => t(o.label)}
        onHighlight={(o) => previewSound(o.src)}
        onSelect={(o) => {
          if (!o) return
          set(o.id)
          previewSound(o.src)
        }}
      />
    </SettingsRow>
  )

  const switchRow = (kind: 'agent' | 'permissions' | 'errors', on: () => boolean, set: (on: boolean) => void) => (
    <SettingsRow
      title={t(`settings.general.notifications.${kind}.title`)}
      description={t(`settings.general.notifications.${kind}.description`)}
    >
      <Switch data-setting={`notifications.${kind}`} checked={on()} onChange={set} hideLabel>
        {t(`settings.general.notifications.${kind}.title`)}
      </Switch>
    </SettingsRow>
  )

  return (
    <SettingsPage title={t('settings.tab.general')}>
      <SettingsSection title={t('settings.general.section.appearance')}>
        <SettingsRow title={t('settings.general.row.language.title')} description={t('settings.general.row.language.description')}>
          <Select<Locale>
            {...settingsSelect}
            data-setting="language"
            options={[...language.locales]}
            current={language.locale()}
            label={(l) => language.label(l)}
            // Applied once the list has closed: relabelling the options while the choice is being
            // handled kept the list open in the webview.
            onSelect={(l) => l && queueMicrotask(() => language.setLocale(l))}
          />
        </SettingsRow>
        <SettingsRow title={t('settings.general.row.appearance.title')} description={t('settings.general.row.appearance.description')}>
          <Select<ColorScheme>
            {...settingsSelect}
            data-setting="color-scheme"
            options={[...schemes]}
            current={theme.colorScheme()}
            label={(s) => t(`theme.scheme.${s}`)}
            onHighlight={(s) => {
              theme.previewColorScheme(s)
              return theme.cancelPreview
            }}
            onSelect={(s) => s && theme.setColorScheme(s)}
          />
        </SettingsRow>
        <SettingsRow title={t('settings.general.row.theme.title')} description={t('settings.general.row.theme.description')}>
          <Select<string>
            {...settingsSelect}
            data-setting="theme"
            options={themeIds()}
            current={themeIds().includes(theme.themeId()) ? theme.themeId() : undefined}
            label={themeName}
            onHighlight={(id) => {
              theme.previewTheme(id)
              return theme.cancelPreview
            }}
            onSelect={(id) => id && theme.setTheme(id)}
          />
        </SettingsRow>
        <SettingsRow title={t('settings.general.row.font.title')} description={t('settings.general.row.font.description')}>
          <Select<(typeof fontOptions)[number]>
            {...settingsSelect}
            data-setting="font"
            options={[...fontOptions]}
            current={currentFont()}
            value={(o) => o.value}
            label={(o) => t(o.label)}
            triggerStyle={{ 'font-family': monoFontStack(currentFont()?.value), 'min-width': '180px' }}
            onSelect={(o) => o && settings.appearance.setFont(o.value)}
          >
            {(o) => <span style={{ 'font-family': monoFontStack(o.value) }}>{t(o.label)}</span>}
          </Select>
        </SettingsRow>
      </SettingsSection>

      <SettingsSection title={t('settings.general.section.notifications')}>
        {switchRow('agent', settings.notifications.agent, settings.notifications.setAgent)}
        {switchRow('permissions', settings.notifications.permissions, settings.notifications.setPermissions)}
        {switchRow('errors', settings.notifications.errors, settings.notifications.setErrors)}
      </SettingsSection>

      <SettingsSection title={t('settings.general.section.sounds')}>
        {soundRow('agent', settings.sounds.agent, settings.sounds.setAgent)}
        {soundRow('permissions', settings.sounds.permissions, settings.sounds.setPermissions)}
        {soundRow('errors', settings.sounds.errors, settings.sounds.setErrors)}
      </SettingsSection>

      <SettingsSection title={t('settings.general.section.updates')}>
        <SettingsRow title={t('settings.updates.row.startup.title')} description={t('settings.updates.row.startup.description')}>
          <Switch
            data-setting="updates.startup"
            checked={settings.updates.startup()}
            onChange={settings.updates.setStartup}
            disabled={!canCheck()}
            hideLabel
          >
            {t('settings.updates.row.startup.title')}
          </Switch>
        </SettingsRow>
        <SettingsRow title={t('settings.general.row.releaseNotes.title')} description={t('settings.general.row.releaseNotes.description')}>
          <Switch
            data-setting="general.releaseNotes"
            checked={settings.general.releaseNotes()}
            onChange={settings.general.setReleaseNotes}
            hideLabel
          >
            {t('settings.general.row.releaseNotes.title')}
          </Switch>
        </SettingsRow>
        <SettingsRow title={t('settings.updates.row.check.title')} description={t('settings.updates.row.check.description')}>
          <Button
            data-action="check-updates"
            size="small"
            variant="secondary"
            disabled={checking() || !canCheck()}
            onClick={() => void checkNow()}
          >
            {checking() ? t('settings.updates.action.checking') : t('settings.updates.action.checkNow')}
          </Button>
        </SettingsRow>
      </SettingsSection>
    </SettingsPage>
  )
}
