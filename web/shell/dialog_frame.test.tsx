import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { afterEach, describe, expect, it } from 'vitest'
import { DialogProvider, useDialog } from './dialog'
import { Dialog, type DialogProps } from './dialog_frame'
import { KitLanguageProvider } from './ui/i18n/kit_language'
import { kitTextsVi } from './ui/i18n/kit_texts_vi'

const vietnamese = { locale: () => 'vi' as const, t: (key: string) => (kitTextsVi as Record<string, string>)[key] }

function open(props: DialogProps, language?: typeof vietnamese) {
  let api!: ReturnType<typeof useDialog>
  const Grab = () => {
    api = useDialog()
    return null
  }
  render(() =>
    language ? (
      <KitLanguageProvider value={language}>
        <DialogProvider>
          <Grab />
        </DialogProvider>
      </KitLanguageProvider>
    ) : (
      <DialogProvider>
        <Grab />
      </DialogProvider>
    ),
  )
  api.show(() => <Dialog {...props} />)
  return api
}

const q = (selector: string) => document.querySelector<HTMLElement>(selector)

afterEach(() => {
  cleanup()
  document.body.replaceChildren()
})

describe('dialog frame', () => {
  it('title only: title then close button, labelled by the title; close button closes', () => {
    const api = open({ title: 'Settings', description: 'Change things', children: 'body' })
    const header = q('[data-slot="dialog-header"]')!
    expect([...header.children].map((c) => c.getAttribute('data-slot'))).toEqual(['dialog-title', 'dialog-close-button'])
    expect(screen.getByRole('dialog', { name: 'Settings' })).toBeTruthy()
    expect(q('[data-slot="dialog-description"]')!.style.marginLeft).toBe('-4px')
    expect(q('[data-component="dialog"]')!.getAttribute('data-size')).toBe('normal')
    expect(q('[data-slot="dialog-close-button"]')!.getAttribute('aria-label')).toBe('Close')
    fireEvent.click(q('[data-slot="dialog-close-button"]')!)
    expect(api.active).toBeUndefined()
  })

  it('labels the close button in the kit language', () => {
    open({ title: 'Cài đặt' }, vietnamese)
    expect(q('[data-slot="dialog-close-button"]')!.getAttribute('aria-label')).toBe('Đóng')
  })

  it('an action takes the close button place', () => {
    open({ title: 'T', action: <button>Back</button> })
    expect(q('[data-slot="dialog-close-button"]')).toBeNull()
    expect(screen.getByText('Back')).toBeTruthy()
  })

  it('no title and no action: no header, marked data-no-header, still closes on Escape', () => {
    const api = open({ children: 'bare', size: 'huge', fit: true })
    expect(q('[data-slot="dialog-header"]')).toBeNull()
    expect(q('[data-slot="dialog-content"]')!.hasAttribute('data-no-header')).toBe(true)
    const root = q('[data-component="dialog"]')!
    expect([root.getAttribute('data-size'), root.hasAttribute('data-fit'), root.hasAttribute('data-transition')]).toEqual([
      'huge',
      true,
      false,
    ])
    fireEvent.keyDown(screen.getByText('bare'), { key: 'Escape' })
    expect(api.active).toBeUndefined()
  })

  it('focuses the autofocus element on opening instead of the close button', async () => {
    open({ title: 'Pick', children: <input autofocus placeholder="search" /> })
    await new Promise((r) => setTimeout(r, 0))
    expect(document.activeElement).toBe(screen.getByPlaceholderText('search'))
  })

  it('a press outside the content does not dismiss', () => {
    const api = open({ title: 'Stay' })
    fireEvent.pointerDown(document.body)
    fireEvent.focusIn(document.body)
    expect(api.active).toBeTruthy()
  })
})
