// Choosing the model of the next prompt: the searchable list of offered models, in a popover above
// the composer or in the "Select model" dialog; the dialog that decides which models are offered;
// and the dialog for a user without a paid provider, with the free models and popular providers.
import { Popover } from '@kobalte/core/popover'
import { createMemo, createSignal, onCleanup, onMount, Show, type JSX } from 'solid-js'
import { useLocal, useProviderCatalog } from '../../client/contexts'
import { popularProviderIds, type ModelEntry } from '../../client/models'
import type { Provider } from '../../client/types'
import { useDialog } from '../../shell/dialog'
import { Dialog } from '../../shell/dialog_frame'
import { List } from '../../shell/list'
import { Button, ProviderIcon, Switch, Tag } from '../../shell/ui'
import { useExternalViews } from '../external_views'
import { compareModelNames, isFreeModel, modelGroup, modelGroupOrder, modelKeyOf, modelListKey } from './model_list_rules'
import './dialogs.css'

const MODEL_FILTER_KEYS = ['provider.name', 'name', 'id']

export interface ModelListProps {
  provider?: string
  onSelect?: () => void
  class?: string
}

export function ModelList(props: ModelListProps): JSX.Element {
  const local = useLocal()
  const offered = createMemo(() =>
    local.model
      .list()
      .filter((model) => (!props.provider || model.provider.id === props.provider) && local.model.visible(modelKeyOf(model))),
  )
  return (
    <List<ModelEntry>
      class={['model-list', props.class].filter(Boolean).join(' ')}
      items={offered()}
      key={modelListKey}
      current={local.model.current()}
      filterKeys={MODEL_FILTER_KEYS}
      groupBy={modelGroup}
      sortBy={compareModelNames}
      sortGroupsBy={modelGroupOrder(local.model.list())}
      search={{ placeholder: 'Search models', autofocus: true }}
      emptyMessage="No model results"
      onSelect={(model) => {
        local.model.set(modelKeyOf(model), { recent: true })
        props.onSelect?.()
      }}
    >
      {(model) => (
        <div data-slot="model-row">
          <span data-slot="model-name">{model.name}</span>
          <Show when={isFreeModel(model)}>
            <Tag>Free</Tag>
          </Show>
          <Show when={model.latest}>
            <Tag>Latest</Tag>
          </Show>
        </div>
      )}
    </List>
  )
}

export function ModelSelectorPopover(props: { provider?: string; children?: JSX.Element }): JSX.Element {
  const [open, setOpen] = createSignal(false)
  return (
    <Popover open={open()} onOpenChange={setOpen} placement="top-start" gutter={8}>
      <Popover.Trigger as="div" data-slot="model-selector-trigger">
        {props.children}
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content data-component="model-selector-popover">
          <Popover.Title class="sr-only">Select model</Popover.Title>
          <ModelList provider={props.provider} onSelect={() => setOpen(false)} class="model-selector-list" />
        </Popover.Content>
      </Popover.Portal>
    </Popover>
  )
}

export function ModelSelectDialog(props: { provider?: string }): JSX.Element {
  const dialog = useDialog()
  const external = useExternalViews()
  const showProviderList = () => {
    const ProviderList = external.ProviderListDialog
    if (ProviderList) dialog.show(() => <ProviderList />)
  }
  return (
    <Dialog
      title="Select model"
      action={
        <Button icon="plus-small" tabIndex={-1} onClick={showProviderList}>
          Connect provider
        </Button>
      }
    >
      <div data-component="model-select-dialog">
        <ModelList provider={props.provider} onSelect={() => dialog.close()} />
        <Button variant="ghost" class="model-select-manage" onClick={() => dialog.show(() => <ManageModelsDialog />)}>
          Manage models
        </Button>
      </div>
    </Dialog>
  )
}

export function ManageModelsDialog(): JSX.Element {
  const local = useLocal()
  const toggle = (model: ModelEntry, shown: boolean) => local.model.setVisibility(modelKeyOf(model), shown)
  return (
    <Dialog title="Manage models" description="Customize which models appear in the model selector.">
      <List<ModelEntry>
        items={local.model.list()}
        key={modelListKey}
        filterKeys={MODEL_FILTER_KEYS}
        groupBy={modelGroup}
        sortBy={compareModelNames}
        sortGroupsBy={modelGroupOrder(local.model.list())}
        search={{ placeholder: 'Search models', autofocus: true }}
        emptyMessage="No model results"
        onSelect={(model) => toggle(model, !local.model.visible(modelKeyOf(model)))}
      >
        {(model) => (
          <div data-slot="model-row">
            <span data-slot="model-name">{model.name}</span>
            <div data-slot="model-switch" onClick={(event) => event.stopPropagation()}>
              <Switch
                checked={local.model.visible(modelKeyOf(model))}
                onChange={(shown: boolean) => toggle(model, shown)}
                aria-label={model.name}
              />
            </div>
          </div>
        )}
      </List>
    </Dialog>
  )
}

const PROVIDER_NOTES: Record<string, string> = {
  anthropic: 'Connect with Claude Pro/Max or API key',
  google: 'Gemini CLI or API key',
}

export function FreeModelsDialog(): JSX.Element {
  const local = useLocal()
  const dialog = useDialog()
  const catalog = useProviderCatalog()
  const external = useExternalViews()
  const popular = createMemo(() =>
    [...catalog().popular].sort((a, b) => popularProviderIds.indexOf(a.id as never) - popularProviderIds.indexOf(b.id as never)),
  )
  // The free list has no search field: keys pressed anywhere move and choose in it.
  let freeList: { onKeyDown: (event: KeyboardEvent) => void } | undefined
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') freeList?.onKeyDown(event)
  }
  onMount(() => document.addEventListener('keydown', onKeyDown))
  onCleanup(() => document.removeEventListener('keydown', onKeyDown))

  const connect = (provider: Provider) => {
    const ProviderConnect = external.ProviderConnectDialog
    if (ProviderConnect) dialog.show(() => <ProviderConnect provider={provider.id} />)
  }
  const showProviderList = () => {
    const ProviderList = external.ProviderListDialog
    if (ProviderList) dialog.show(() => <ProviderList />)
  }

  return (
    <Dialog title="Select model">
      <div data-component="free-models-dialog">
        <div data-slot="free-models">
          <h3 data-slot="free-models-heading">Free models provided by Quenra</h3>
          <List<ModelEntry>
            ref={(handle) => (freeList = handle)}
            items={local.model.list()}
            key={modelListKey}
            current={local.model.current()}
            onSelect={(model) => {
              local.model.set(modelKeyOf(model), { recent: true })
              dialog.close()
            }}
          >
            {(model) => (
              <div data-slot="model-row">
                <span data-slot="model-name">{model.name}</span>
                <Tag>Free</Tag>
                <Show when={model.latest}>
                  <Tag>Latest</Tag>
                </Show>
              </div>
            )}
          </List>
        </div>
        <div data-slot="popular-providers">
          <h3 data-slot="popular-providers-heading">Add more models from popular providers</h3>
          <List<Provider> items={popular()} key={(provider) => provider.id} activeIcon="plus-small" onSelect={connect}>
            {(provider) => (
              <div data-slot="provider-row">
                <ProviderIcon data-slot="list-item-extra-icon" id={provider.id} />
                <span data-slot="provider-name">{provider.name}</span>
                <Show when={provider.id === 'quenra'}>
                  <Tag>Recommended</Tag>
                </Show>
                <Show when={PROVIDER_NOTES[provider.id]}>{(note) => <span data-slot="provider-note">{note()}</span>}</Show>
              </div>
            )}
          </List>
          <Button variant="ghost" icon="dot-grid" class="free-models-all-providers" onClick={showProviderList}>
            View all providers
          </Button>
        </div>
      </div>
    </Dialog>
  )
}
