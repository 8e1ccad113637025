// The settings dialog: desktop preferences and the server's providers and models, one tab each.
// It has no Save: every control stores its change at once.
import type { JSX } from 'solid-js'
import { Dialog } from '../shell/dialog_frame'
import { usePlatform } from '../shell/platform'
import { Icon, Tabs, useLanguage, type IconName } from '../shell/ui'
import { GeneralSettings } from './settings_general'
import { ModelsSettings, ProvidersSettings } from './settings_providers'
import { ShortcutsSettings } from './settings_shortcuts'

function TabTrigger(props: { value: string; icon: IconName; label: string }) {
  return (
    <Tabs.Trigger value={props.value}>
      <Icon name={props.icon} />
      {props.label}
    </Tabs.Trigger>
  )
}

export function SettingsDialog(): JSX.Element {
  const language = useLanguage()
  const platform = usePlatform()
  const t = (key: string) => language.t(key) ?? ''
  return (
    <Dialog size="x-large" class="h-full">
      <Tabs orientation="vertical" variant="settings" defaultValue="general" class="settings-dialog h-full">
        <Tabs.List>
          <Tabs.SectionTitle>{t('settings.section.desktop')}</Tabs.SectionTitle>
          <TabTrigger value="general" icon="sliders" label={t('settings.tab.general')} />
          <TabTrigger value="shortcuts" icon="keyboard" label={t('settings.tab.shortcuts')} />
          <div class="h-4 shrink-0" />
          <Tabs.SectionTitle>{t('settings.section.server')}</Tabs.SectionTitle>
          <TabTrigger value="providers" icon="providers" label={t('settings.providers.title')} />
          <TabTrigger value="models" icon="models" label={t('settings.models.title')} />
          <div data-slot="settings-footer" class="mt-auto flex flex-col gap-0.5 px-1 pt-4">
            <span class="text-12-medium text-text-weak">{t('app.name.desktop')}</span>
            <span data-slot="settings-version" class="text-12-regular text-text-weaker">
              v{platform.version ?? ''}
            </span>
          </div>
        </Tabs.List>
        <Tabs.Content value="general" class="no-scrollbar h-full min-w-0 flex-1">
          <GeneralSettings />
        </Tabs.Content>
        <Tabs.Content value="shortcuts" class="no-scrollbar h-full min-w-0 flex-1">
          <ShortcutsSettings />
        </Tabs.Content>
        <Tabs.Content value="providers" class="no-scrollbar h-full min-w-0 flex-1">
          <ProvidersSettings />
        </Tabs.Content>
        <Tabs.Content value="models" class="no-scrollbar h-full min-w-0 flex-1">
          <ModelsSettings />
        </Tabs.Content>
      </Tabs>
    </Dialog>
  )
}
