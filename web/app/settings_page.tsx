// The layout the settings dialog's pages share: a sticky header that fades into the page, then
// sections of rows on rounded panels.
import { Show, type JSX } from 'solid-js'
import { Icon, IconButton, TextField } from '../shell/ui'

export function SettingsPage(props: { title: JSX.Element; actions?: JSX.Element; search?: JSX.Element; children?: JSX.Element }) {
  return (
    <div data-component="settings-page" class="no-scrollbar flex h-full flex-col overflow-y-auto">
      <div
        data-slot="settings-page-header"
        class="sticky top-0 z-10 flex flex-col gap-3 px-6 pb-6 pt-6"
        style={{ background: 'linear-gradient(to bottom, var(--surface-raised-stronger-non-alpha) calc(100% - 24px), transparent)' }}
      >
        <div class="flex items-center justify-between gap-3">
          <h2 data-slot="settings-page-title" class="text-16-medium text-text-strong">
            {props.title}
          </h2>
          {props.actions}
        </div>
        {props.search}
      </div>
      <div data-slot="settings-page-body" class="flex flex-col gap-6 px-6 pb-6">
        {props.children}
      </div>
    </div>
  )
}

export function SettingsSection(props: { title?: JSX.Element; heading?: JSX.Element; children?: JSX.Element }) {
  return (
    <section data-component="settings-section" class="flex flex-col gap-2">
      <Show when={props.heading ?? props.title}>
        <h3 data-slot="settings-section-title" class="flex items-center gap-2 text-14-medium text-text-strong">
          {props.heading ?? props.title}
        </h3>
      </Show>
      <div
        data-slot="settings-section-panel"
        class="flex flex-col rounded-lg border border-border-weak-base bg-surface-raised-base px-4 [&>*+*]:border-t [&>*+*]:border-border-weak-base"
      >
        {props.children}
      </div>
    </section>
  )
}

export function SettingsRow(props: { title: JSX.Element; description?: JSX.Element; children?: JSX.Element; class?: string }) {
  return (
    <div data-component="settings-row" class={`flex flex-wrap items-center justify-between gap-x-4 gap-y-2 py-3 ${props.class ?? ''}`}>
      <div class="flex min-w-0 flex-1 basis-64 flex-col gap-0.5">
        <span data-slot="settings-row-title" class="text-14-medium text-text-strong">
          {props.title}
        </span>
        <Show when={props.description}>
          <span data-slot="settings-row-description" class="text-12-regular text-text-weak">
            {props.description}
          </span>
        </Show>
      </div>
      <div data-slot="settings-row-control" class="flex shrink-0 items-center">
        {props.children}
      </div>
    </div>
  )
}

/** The search bar of the Shortcuts and Models pages. */
export function SettingsSearch(props: { value: string; onChange: (value: string) => void; placeholder: string }) {
  return (
    <div
      data-component="settings-search"
      class="flex items-center gap-2 rounded-md border border-border-weak-base bg-surface-raised-base px-2"
    >
      <Icon name="magnifying-glass" size="small" />
      <div class="min-w-0 flex-1">
        <TextField
          variant="ghost"
          type="text"
          value={props.value}
          onChange={props.onChange}
          placeholder={props.placeholder}
          spellcheck={false}
          autocorrect="off"
          autocomplete="off"
          autocapitalize="off"
        />
      </div>
      <Show when={props.value !== ''}>
        <IconButton icon="circle-x" variant="ghost" aria-label="Clear" onClick={() => props.onChange('')} />
      </Show>
    </div>
  )
}

/** The empty result of a search: the message and, under it, the search text in double quotes. */
export function SettingsEmpty(props: { message: JSX.Element; search: string }) {
  return (
    <div data-component="settings-empty" class="flex flex-col items-center gap-1 py-12 text-center">
      <span class="text-14-regular text-text-weak">{props.message}</span>
      <Show when={props.search !== ''}>
        <span data-slot="settings-empty-search" class="text-14-regular text-text-strong">
          "{props.search}"
        </span>
      </Show>
    </div>
  )
}
