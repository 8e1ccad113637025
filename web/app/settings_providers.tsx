// The server pages of the settings dialog: the connected and popular providers, and the models of
// the connected ones with a switch that decides whether the model choice offers them.
import { createMemo, createSignal, For, Show, type JSX } from 'solid-js'
import { useGlobalSDK, useModels, useProviderCatalog } from '../client/contexts'
import type { Provider } from '../client/types'
import { useDialog } from '../shell/dialog'
import { pushToast } from '../shell/toast'
import { Button, ProviderIcon, Switch, Tag, useLanguage } from '../shell/ui'
import { disconnectProvider } from './provider_connection'
import { ProviderConnectDialog, ProviderListDialog } from './provider_dialogs'
import { modelGroups, offeredPopularProviders, providerIconId, sourceLabelKey } from './provider_rules'
import { SettingsEmpty, SettingsPage, SettingsSearch, SettingsSection } from './settings_page'

const popularNotes: Record<string, string> = {
  anthropic: 'dialog.provider.anthropic.note',
  openai: 'dialog.provider.openai.note',
  google: 'dialog.provider.google.note',
  openrouter: 'dialog.provider.openrouter.note',
}

export function ProvidersSettings(): JSX.Element {
  const language = useLanguage()
  const catalog = useProviderCatalog()
  const client = useGlobalSDK().client
  const dialog = useDialog()
  const t = (key: string, params?: Record<string, string>) => language.t(key, params) ?? ''
  // A gateway connection with free models only is offered again rather than listed as connected.
  const connected = () => catalog().paid
  const popular = createMemo(() => offeredPopularProviders(catalog().popular, connected()))

  const disconnect = (provider: Provider) =>
    disconnectProvider(provider.id, {
      client,
      failed: (message) => pushToast({ variant: 'error', title: t('common.requestFailed'), description: message }),
      disconnected: () =>
        pushToast({
          variant: 'success',
          icon: 'circle-check',
          title: t('provider.disconnect.toast.disconnected.title', { provider: provider.name }),
          description: t('provider.disconnect.toast.disconnected.description', { provider: provider.name }),
        }),
    })

  return (
    <SettingsPage title={t('settings.providers.title')}>
      <SettingsSection title={t('settings.providers.section.connected')}>
        <Show
          when={connected().length > 0}
          fallback={<div class="py-3 text-14-regular text-text-weak">{t('settings.providers.connected.empty')}</div>}
        >
          <For each={connected()}>
            {(provider) => (
              <div data-component="provider-connected" data-provider={provider.id} class="group flex items-center gap-3 py-3">
                <ProviderIcon id={providerIconId(provider.id)} class="size-5 shrink-0" />
                <span class="min-w-0 truncate text-14-medium text-text-strong">{provider.name}</span>
                <Tag>{t(sourceLabelKey(provider.source))}</Tag>
                <div class="ml-auto flex shrink-0 items-center">
                  <Show
                    when={provider.source !== 'env'}
                    fallback={
                      <span class="text-12-regular text-text-weak opacity-0 transition-opacity duration-200 group-hover:opacity-100">
                        Connected from your environment variables
                      </span>
                    }
                  >
                    <Button data-action="disconnect" size="large" variant="ghost" onClick={() => void disconnect(provider)}>
                      {t('common.disconnect')}
                    </Button>
                  </Show>
                </div>
              </div>
            )}
          </For>
        </Show>
      </SettingsSection>

      <SettingsSection title={t('settings.providers.section.popular')}>
        <For each={popular()}>
          {(provider) => (
            <div data-component="provider-popular" data-provider={provider.id} class="flex items-center gap-3 py-3">
              <ProviderIcon id={providerIconId(provider.id)} class="size-5 shrink-0" />
              <div class="flex min-w-0 flex-col">
                <span class="truncate text-14-medium text-text-strong">{provider.name}</span>
                <Show when={popularNotes[provider.id]}>{(key) => <span class="text-12-regular text-text-weak">{t(key())}</span>}</Show>
              </div>
              <Button
                class="ml-auto shrink-0"
                data-action="connect"
                size="large"
                variant="secondary"
                icon="plus-small"
                onClick={() => dialog.show(() => <ProviderConnectDialog provider={provider.id} />)}
              >
                {t('common.connect')}
              </Button>
            </div>
          )}
        </For>
        <div class="py-2">
          <Button
            data-action="all-providers"
            variant="ghost"
            class="justify-start text-text-interactive-base"
            onClick={() => dialog.show(() => <ProviderListDialog />)}
          >
            {t('dialog.provider.viewAll')}
          </Button>
        </div>
      </SettingsSection>
    </SettingsPage>
  )
}

export function ModelsSettings(): JSX.Element {
  const language = useLanguage()
  const models = useModels()
  const t = (key: string) => language.t(key) ?? ''
  const [search, setSearch] = createSignal('')
  const collator = createMemo(() => new Intl.Collator(language.locale()))
  const groups = createMemo(() => modelGroups(models.list(), search(), (a, b) => collator().compare(a, b)))

  return (
    <SettingsPage
      title={t('settings.models.title')}
      search={<SettingsSearch value={search()} onChange={setSearch} placeholder={t('dialog.model.search.placeholder')} />}
    >
      <For each={groups()} fallback={<SettingsEmpty message={t('dialog.model.empty')} search={search()} />}>
        {(group) => (
          <SettingsSection
            heading={
              <>
                <ProviderIcon id={providerIconId(group.provider.id)} class="size-4 shrink-0" />
                <span>{group.provider.name}</span>
              </>
            }
          >
            <For each={group.models}>
              {(model) => {
                const key = { providerID: model.provider.id, modelID: model.id }
                return (
                  <div data-component="model-row" data-model={`${key.providerID}/${key.modelID}`} class="flex items-center gap-3 py-2.5">
                    <span class="min-w-0 flex-1 truncate text-14-regular text-text-strong">{model.name}</span>
                    <Switch
                      hideLabel
                      checked={models.visible(key)}
                      onChange={(shown: boolean) => {
                        ;(document.activeElement as HTMLElement | null)?.blur?.()
                        models.setVisibility(key, shown)
                      }}
                    >
                      {model.name}
                    </Switch>
                  </div>
                )
              }}
            </For>
          </SettingsSection>
        )}
      </For>
    </SettingsPage>
  )
}
