import { Dialog as Kobalte } from '@kobalte/core/dialog'
import { createContext, createRoot, createSignal, getOwner, onCleanup, useContext, type JSX, type Owner } from 'solid-js'
import { Portal } from 'solid-js/web'

interface ActiveDialog {
  node: JSX.Element
  dispose: () => void
  owner: Owner
  onClose?: () => void
}

interface DialogManager {
  active: () => ActiveDialog | undefined
  /** When the last dialog closed, on the clock of events' `timeStamp`. */
  closedAt: () => number
  show(render: () => JSX.Element, owner: Owner, onClose?: () => void): void
  close(): void
  /** Takes note of a key that reaches the page while a dialog is open: it belongs to the dialog. */
  keyReached(event: KeyboardEvent): void
}

/** Keeps a key from the rest of the page: no later listener sees it and it types nothing. */
function swallow(event: KeyboardEvent) {
  event.preventDefault()
  event.stopImmediatePropagation()
}

const DialogManagerContext = createContext<DialogManager>()

function createDialogManager(): DialogManager {
  const [active, setActive] = createSignal<ActiveDialog>()
  let closedAt = -Infinity
  // The last key handed to the page while a dialog was open. The page runs pending promise callbacks
  // between two listeners of one key, so a save that settles there closes the dialog while the key
  // is still on its way; the listeners after it (the composer takes stray typing) must not have it.
  let keyInDialog: KeyboardEvent | undefined

  function closeRecord(record: ActiveDialog | undefined) {
    if (!record || active() !== record) return
    // A new event's time stamp is now on the clock that the keys' time stamps use.
    closedAt = new Event('dialog-closed').timeStamp
    if (keyInDialog && keyInDialog.eventPhase !== Event.NONE) swallow(keyInDialog)
    keyInDialog = undefined
    // Cleared first so that an onClose which closes again cannot run twice.
    setActive(undefined)
    record.onClose?.()
    record.dispose()
  }

  function close() {
    closeRecord(active())
  }

  function show(render: () => JSX.Element, owner: Owner, onClose?: () => void) {
    close()
    let record: ActiveDialog | undefined
    const requestClose = () => closeRecord(record)
    const built = createRoot((dispose) => {
      const node = (
        <Kobalte modal defaultOpen onOpenChange={(open) => !open && requestClose()}>
          <Portal>
            <Kobalte.Overlay
              data-component="dialog-overlay"
              onClick={(event: MouseEvent) => {
                if (event.target === event.currentTarget) setTimeout(requestClose, 0)
              }}
            />
            {render()}
          </Portal>
        </Kobalte>
      )
      return { node, dispose }
    }, owner)
    record = { ...built, owner, onClose }
    setActive(record)
  }

  function keyReached(event: KeyboardEvent) {
    keyInDialog = event
  }

  return { active, closedAt: () => closedAt, show, close, keyReached }
}

/**
 * How long a key's lead counts, on the page's clock. The keys typed into a dialog before its save
 * reach the page within it; a step of the keys' clock that their order cannot show (a step back
 * smaller than the pause before the next key) is forgotten after it.
 */
const RECENT_KEYS_MS = 30_000

/**
 * Drops a key that was typed while a dialog was open but reaches the page after it closed. WebKit
 * hands the page one key at a time but a click as soon as it comes, so a click on "Lưu" can close
 * the dialog before the keys typed ahead of it arrive; they belong to the dialog, not to whatever
 * lies under it (the composer takes stray typing).
 */
function dropKeysOfClosedDialogs(manager: DialogManager) {
  // How far the keys' time stamps run ahead of the page's own clock: WebKitGTK stamps a key with the
  // X server's time, which was seen leading the page by a third of a second, so that a key typed
  // just before the close would look typed after it. The lead is the largest of the recent keys',
  // the one least delayed on its way; the key's own counts too, so a key is never judged by a lead
  // below its own and one with no recent key before it is kept. Only recent keys count, since that
  // clock can step: the X server's 32-bit milliseconds wrap every 49.7 days, a new X server starts
  // from 0, and a lead learnt before the step would swallow every key after the next close.
  let recent: { reachedAt: number; lead: number }[] = []
  let lastStamp = -Infinity
  const drop = (event: KeyboardEvent) => {
    const now = new Event('key-reached').timeStamp
    // A stamp behind the key before it means the clock stepped back: nothing learnt before holds,
    // and a late key of a dialog is typed after the keys before it, never behind them.
    const steppedBack = event.timeStamp < lastStamp
    lastStamp = event.timeStamp
    recent = steppedBack ? [] : recent.filter((key) => now - key.reachedAt <= RECENT_KEYS_MS)
    recent.push({ reachedAt: now, lead: event.timeStamp - now })
    const lead = Math.max(...recent.map((key) => key.lead))
    if (manager.active()) manager.keyReached(event)
    else if (!steppedBack && event.timeStamp - lead < manager.closedAt()) swallow(event)
  }
  window.addEventListener('keydown', drop, true)
  onCleanup(() => window.removeEventListener('keydown', drop, true))
}

/** Holds the page's one dialog manager; the active dialog renders after the children. */
export function DialogProvider(props: { children?: JSX.Element }): JSX.Element {
  const manager = createDialogManager()
  dropKeysOfClosedDialogs(manager)
  return (
    <DialogManagerContext.Provider value={manager}>
      {props.children}
      <div data-component="dialog-stack">{manager.active()?.node}</div>
    </DialogManagerContext.Provider>
  )
}

export function useDialog() {
  const manager = useContext(DialogManagerContext)
  const owner = getOwner()
  if (!manager || !owner) throw new Error('useDialog must be used within a DialogProvider')
  return {
    get active() {
      return manager.active()
    },
    // A dialog opened from inside another dialog is built under the first one's owner: the caller
    // usually lives inside the dialog that is about to be disposed.
    show(render: () => JSX.Element, onClose?: () => void) {
      manager.show(render, manager.active()?.owner ?? owner, onClose)
    },
    close: () => manager.close(),
  }
}
