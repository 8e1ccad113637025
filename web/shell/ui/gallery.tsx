// Every kit component on one page, for looking at the kit in each theme and mode (development
// builds, and the end-to-end screenshots).
import { createSignal, For, type JSX } from 'solid-js'
import { FontFaces } from './fonts/font_face_tags'
import { iconPaths, type IconName } from './icons/icon_paths'
import { knownProviderIcons } from './icons/provider_icons'
import { Button } from './kit/button'
import { Icon } from './kit/icon'
import { IconButton } from './kit/icon_button'
import { LinkButton } from './kit/link_button'
import { LogoMark, LogoWordmark } from './kit/logo'
import { ProviderIcon } from './kit/provider_icon'
import { ResizeHandle } from './kit/resize_handle'
import { Select } from './kit/select'
import { Spinner } from './kit/spinner'
import { Switch } from './kit/switch'
import { Tabs } from './kit/tabs'
import { Tag } from './kit/tag'
import { TextField } from './kit/text_field'
import { KeybindTooltip, Tooltip } from './kit/tooltip'
import { ThemeProvider, useTheme } from './theme/theme_context'
import type { ColorScheme } from './theme/theme_types'

function Section(props: { title: string; children: JSX.Element }) {
  return (
    <section class="flex flex-col gap-3" data-gallery-section={props.title}>
      <h2 class="text-14-medium text-text-strong">{props.title}</h2>
      <div class="flex flex-wrap items-center gap-3">{props.children}</div>
    </section>
  )
}

function ThemeControls() {
  const theme = useTheme()
  const schemes: ColorScheme[] = ['system', 'light', 'dark']
  const ids = () => Object.keys(theme.themes())
  return (
    <div class="flex items-center gap-3">
      <For each={schemes}>
        {(scheme) => (
          <Button
            data-gallery-scheme={scheme}
            variant={theme.colorScheme() === scheme ? 'primary' : 'secondary'}
            onClick={() => theme.setColorScheme(scheme)}
          >
            {scheme}
          </Button>
        )}
      </For>
      <Select
        options={ids()}
        current={theme.themeId()}
        label={(id) => theme.themes()[id]?.name ?? id}
        triggerVariant="settings"
        onSelect={(id) => id && theme.setTheme(id)}
        onHighlight={(id) => {
          theme.previewTheme(id)
          return () => theme.cancelPreview()
        }}
      />
    </div>
  )
}

function GalleryBody() {
  const [width, setWidth] = createSignal(220)
  const [checked, setChecked] = createSignal(true)
  const [fruit, setFruit] = createSignal<string | undefined>('Apple')
  return (
    <main data-component="kit-gallery" class="flex min-h-dvh flex-col gap-8 bg-background-base p-6 text-text-base">
      <header class="flex items-center justify-between gap-4">
        <div class="flex items-center gap-2">
          <LogoMark class="shrink-0" />
          <span class="text-20-medium text-text-strong">Kit</span>
        </div>
        <ThemeControls />
      </header>

      <Section title="Buttons">
        <For each={['primary', 'secondary', 'ghost'] as const}>
          {(variant) => (
            <For each={['small', 'normal', 'large'] as const}>
              {(size) => (
                <Button variant={variant} size={size}>
                  {variant} {size}
                </Button>
              )}
            </For>
          )}
        </For>
        <Button icon="plus">With icon</Button>
        <Button variant="primary" icon="download" size="large">
          Large icon
        </Button>
        <Button disabled>Disabled</Button>
        <Button variant="primary" disabled>
          Disabled
        </Button>
        <Button variant="ghost" disabled>
          Disabled
        </Button>
      </Section>

      <Section title="Icon buttons">
        <IconButton icon="settings-gear" variant="primary" />
        <IconButton icon="copy" />
        <IconButton icon="close" variant="ghost" />
        <IconButton icon="plus" size="large" />
        <IconButton icon="share" disabled />
      </Section>

      <Section title="Icons">
        <For each={Object.keys(iconPaths) as IconName[]}>
          {(name) => (
            <Tooltip value={name}>
              <Icon name={name} />
            </Tooltip>
          )}
        </For>
        <Icon name="folder" size="small" />
        <Icon name="folder" size="large" />
      </Section>

      <Section title="Tags, spinner, links and logos">
        <Tag>Free</Tag>
        <Tag size="large">Latest</Tag>
        <Tag variant="highlight">New</Tag>
        <Spinner />
        <LinkButton href="https://example.org">Release notes</LinkButton>
        <LogoWordmark class="w-40" />
      </Section>

      <Section title="Text fields">
        <div class="grid w-full grid-cols-2 gap-4">
          <TextField label="Name" placeholder="Project name" />
          <TextField label="API key" copyable value="sk-example-1234" readOnly />
          <TextField
            label="Server URL"
            value="not a url"
            validationState="invalid"
            error="Enter a full address, such as http://localhost:4096"
          />
          <TextField label="Details" multiline value={'Line one\nLine two'} description="Grows with its content" />
          <TextField variant="ghost" placeholder="Search" />
        </div>
      </Section>

      <Section title="Tooltips">
        <Tooltip value="Plain tooltip" placement="top">
          <Button>Hover me</Button>
        </Tooltip>
        <KeybindTooltip title="Command palette" keybind="Ctrl+Shift+P">
          <IconButton icon="keyboard" />
        </KeybindTooltip>
      </Section>

      <Section title="Select and switch">
        <Select options={['Apple', 'Pear', 'Plum', 'Fig']} current={fruit()} onSelect={setFruit} placeholder="Pick a fruit" />
        <Select options={['One', 'Two']} placeholder="Ghost" variant="ghost" />
        <Select options={['A']} placeholder="Disabled" disabled />
        <Switch checked={checked()} onChange={setChecked}>
          Notifications
        </Switch>
        <Switch description="Off and described">Sounds</Switch>
        <Switch disabled>Disabled</Switch>
      </Section>

      <Section title="Tabs">
        <div class="h-40 w-full">
          <Tabs defaultValue="a">
            <Tabs.List>
              <Tabs.Trigger value="a">Session</Tabs.Trigger>
              <Tabs.Trigger value="b" closeButton={<IconButton icon="close" variant="ghost" />} hideCloseButton>
                notes.md
              </Tabs.Trigger>
              <Tabs.Trigger value="c">Review</Tabs.Trigger>
            </Tabs.List>
            <Tabs.Content value="a" class="p-4">
              Normal tabs
            </Tabs.Content>
            <Tabs.Content value="b" class="p-4">
              Second tab
            </Tabs.Content>
            <Tabs.Content value="c" class="p-4">
              Third tab
            </Tabs.Content>
          </Tabs>
        </div>
        <div class="h-32 w-full">
          <Tabs variant="alt" defaultValue="a">
            <Tabs.List>
              <Tabs.Trigger value="a">Changes</Tabs.Trigger>
              <Tabs.Trigger value="b">Files</Tabs.Trigger>
            </Tabs.List>
            <Tabs.Content value="a" class="p-4">
              Alternative tabs
            </Tabs.Content>
            <Tabs.Content value="b" class="p-4">
              Files
            </Tabs.Content>
          </Tabs>
        </div>
        <div class="h-48 w-full">
          <Tabs variant="settings" orientation="vertical" defaultValue="general">
            <Tabs.List>
              <Tabs.SectionTitle>Desktop</Tabs.SectionTitle>
              <Tabs.Trigger value="general">
                <Icon name="sliders" />
                General
              </Tabs.Trigger>
              <Tabs.Trigger value="shortcuts">
                <Icon name="keyboard" />
                Shortcuts
              </Tabs.Trigger>
            </Tabs.List>
            <Tabs.Content value="general" class="p-4">
              Settings tabs
            </Tabs.Content>
            <Tabs.Content value="shortcuts" class="p-4">
              Shortcuts
            </Tabs.Content>
          </Tabs>
        </div>
      </Section>

      <Section title="Resize handle">
        <div class="relative h-16 rounded-md border border-border-weak-base bg-surface-base" style={{ width: `${width()}px` }}>
          <span class="p-2">{width()} px</span>
          <ResizeHandle direction="horizontal" size={width()} min={120} max={480} onResize={setWidth} />
        </div>
      </Section>

      <Section title="Provider icons">
        <For each={[...knownProviderIcons]}>{(id) => <ProviderIcon id={id} class="size-5 text-icon-base" />}</For>
      </Section>

      <Section title="List, dialog and toast">
        <div data-component="list" class="w-80">
          <div data-slot="list-search">
            <div data-slot="list-search-container">
              <Icon name="magnifying-glass" />
              <TextField variant="ghost" placeholder="Search models" />
            </div>
            <IconButton icon="circle-x" variant="ghost" />
          </div>
          <div data-slot="list-scroll" class="max-h-40">
            <div data-slot="list-group">
              <div data-slot="list-header">Popular</div>
              <div data-slot="list-items">
                <For each={['Alpha', 'Beta', 'Gamma', 'Delta', 'Epsilon']}>
                  {(item, i) => (
                    <div data-slot="list-item" data-active={i() === 1 ? 'true' : 'false'}>
                      {item}
                    </div>
                  )}
                </For>
              </div>
            </div>
          </div>
        </div>
        <div class="relative h-72 w-[420px] overflow-hidden rounded-md">
          <div data-component="dialog" data-size="normal" class="!absolute">
            <div data-slot="dialog-container" class="!h-auto !w-96">
              <div data-slot="dialog-content" class="!min-h-0">
                <div data-slot="dialog-header">
                  <h2 data-slot="dialog-title">Dialog title</h2>
                  <IconButton icon="close" variant="ghost" data-slot="dialog-close-button" />
                </div>
                <p data-slot="dialog-description">A short description</p>
                <div data-slot="dialog-body" class="p-5">
                  Body
                </div>
              </div>
            </div>
          </div>
        </div>
        <div data-component="toast" class="w-96">
          <div data-slot="toast-icon">
            <Icon name="circle-check" />
          </div>
          <div data-slot="toast-content">
            <p data-slot="toast-title">Update available</p>
            <p data-slot="toast-description">A new version (1.2.0) is now available to install.</p>
            <div data-slot="toast-actions">
              <button data-slot="toast-action">Install and restart</button>
              <button data-slot="toast-action">Not yet</button>
            </div>
          </div>
          <IconButton icon="close" variant="ghost" data-slot="toast-close-button" />
        </div>
      </Section>
    </main>
  )
}

export function KitGallery() {
  return (
    <>
      <FontFaces />
      <ThemeProvider>
        <GalleryBody />
      </ThemeProvider>
    </>
  )
}
