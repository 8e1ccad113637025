// Stands in for the settings dialog until it is built: its frame and title, and the version.
import type { JSX } from 'solid-js'
import { Dialog } from '../shell/dialog_frame'
import { usePlatform } from '../shell/platform'
import { useLanguage } from '../shell/ui'

export function SettingsDialog(): JSX.Element {
  const language = useLanguage()
  const platform = usePlatform()
  return (
    <Dialog title={language.t('settings.tab.general') ?? 'General'}>
      <p data-slot="settings-version" class="text-14-regular text-text-weak">
        Korth {platform.version}
      </p>
    </Dialog>
  )
}
